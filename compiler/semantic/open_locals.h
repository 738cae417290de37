// OPEN_LOCALS: the locals of the blocks open while a body is checked, with a by-name
// index, so that finding a local costs constant time on average however many there are.
#pragma once

#include <unordered_map>
#include <vector>

#include "semantic/name_pool.h"
#include "semantic/type_ref.h"

struct LOCAL {
  NAME_ID name = NO_NAME;
  TYPE_REF type;
  int line = -1;
  int index = -1;  // the declaring instruction
};

class OPEN_LOCALS {
 public:
  void open_block();
  void close_block();  // its locals go out of sight
  // Enters the local in the innermost block (opening one when none is open).
  void declare(const LOCAL& local);
  // The local of that name in the innermost block that has one (the first declared
  // there), or null.
  const LOCAL* find(NAME_ID name) const;
  // Closes every block, keeping the storage for the next body.
  void clear();

 private:
  struct ENTRY {
    LOCAL local;
    int hidden;    // the position the name stood for before, or -1
    bool indexed;  // false when an earlier local of the same block keeps the name
  };
  std::vector<ENTRY> entries_;                // innermost block last
  std::vector<size_t> block_starts_;          // first entry of each open block
  std::unordered_map<NAME_ID, int> visible_;  // name -> position in entries_
};
