/*
 * Keeps a stack of entries in step with a map from each name to its visible entry: declaring saves
 * the position it displaces, and closing a block puts that position back.
 */
#include "semantic/open_locals.h"

void OPEN_LOCALS::open_block() { block_starts_.push_back(entries_.size()); }

void OPEN_LOCALS::close_block() {
  size_t start = block_starts_.back();
  block_starts_.pop_back();
  while (entries_.size() > start) {
    const ENTRY& entry = entries_.back();
    if (entry.indexed) {
      if (entry.hidden < 0)
        visible_.erase(entry.local.name);
      else
        visible_[entry.local.name] = entry.hidden;
    }
    entries_.pop_back();
  }
}

void OPEN_LOCALS::declare(const LOCAL& local) {
  if (block_starts_.empty()) open_block();
  int position = int(entries_.size());
  auto [visible, added] = visible_.try_emplace(local.name, position);
  if (added) {
    entries_.push_back(ENTRY{local, -1, true});
    return;
  }
  // A position at or past the block's start belongs to this block: with a start of 2, position 2
  // keeps the name, while position 1 is hidden.
  if (size_t(visible->second) >= block_starts_.back()) {
    entries_.push_back(ENTRY{local, -1, false});
    return;
  }
  entries_.push_back(ENTRY{local, visible->second, true});
  visible->second = position;
}

const LOCAL* OPEN_LOCALS::find(NAME_ID name) const {
  auto visible = visible_.find(name);
  return visible == visible_.end() ? nullptr : &entries_[visible->second].local;
}

void OPEN_LOCALS::clear() {
  entries_.clear();
  block_starts_.clear();
  visible_.clear();
}
