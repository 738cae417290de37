#include "name_pool.h"

NAME_POOL& NAME_POOL::instance() {
  static NAME_POOL pool;
  return pool;
}

NAME_ID NAME_POOL::intern(std::string_view text) {
  auto found = ids_.find(text);
  if (found != ids_.end()) return found->second;
  const std::string& stored = texts_.emplace_back(text);
  NAME_ID id = static_cast<NAME_ID>(texts_.size() - 1);
  ids_.emplace(std::string_view(stored), id);
  return id;
}

const std::string& NAME_POOL::text(NAME_ID id) const {
  static const std::string empty;
  if (id < 0 || id >= static_cast<NAME_ID>(texts_.size())) return empty;
  return texts_[static_cast<size_t>(id)];
}
