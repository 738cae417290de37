// NAME_INDEX: the positions of each name in a list of a type or a method (fields,
// methods, parameters), so that a lookup costs constant time on average however long the
// list. The lists only grow at their end while they are declared: entries appended since
// the last lookup are indexed on the next one. A list reordered in place must be
// forgotten and is indexed anew.
#pragma once

#include <unordered_map>
#include <vector>

#include "semantic/name_pool.h"

class NAME_INDEX {
 public:
  // Indexes the entries of `list` appended since the last call; `name_of` gives the
  // NAME_ID of an entry.
  template <class LIST, class NAME_OF>
  void update(const LIST& list, NAME_OF name_of) {
    for (size_t position = next_.size(); position < list.size(); ++position) {
      int at = int(position);
      next_.push_back(-1);
      auto [ends, added] = ends_.try_emplace(name_of(list[position]), ENDS{at, at});
      if (added) continue;
      next_[ends->second.last] = at;
      ends->second.last = at;
    }
  }

  // The first and the last position of `name`, or -1.
  int first(NAME_ID name) const {
    auto found = ends_.find(name);
    return found == ends_.end() ? -1 : found->second.first;
  }
  int last(NAME_ID name) const {
    auto found = ends_.find(name);
    return found == ends_.end() ? -1 : found->second.last;
  }
  // The position after `position` with the same name, or -1.
  int next(int position) const { return next_[position]; }

  void forget() {
    ends_.clear();
    next_.clear();
  }

 private:
  struct ENDS {
    int first;
    int last;
  };
  std::unordered_map<NAME_ID, ENDS> ends_;
  std::vector<int> next_;  // by position
};
