/*
 * Creates and frees the back end's per-run state, and orders its set of declared types so that
 * iteration doesn't depend on addresses while names differ.
 */
#include "backend/backend_state.h"

#include <tuple>

bool TYPE_KEY_LESS::operator()(const TYPE_REF& a, const TYPE_REF& b) const {
  if (a.rank != b.rank) return a.rank < b.rank;
  // Equal rank and type make two keys equivalent, so the set keeps one entry even if by_reference
  // differs.
  if (a.type() == b.type()) return false;
  const std::string& an = name_text(a.type()->name);
  const std::string& bn = name_text(b.type()->name);
  if (an != bn) return an < bn;
  // std::less totally orders unrelated pointers, which a bare < doesn't guarantee.
  return std::less<const TYPE*>()(a.type(), b.type());
}

namespace {
void release_backend_state(BACKEND_STATE* state) { delete state; }
}  // namespace

BACKEND_STATE_PTR make_backend_state() {
  return BACKEND_STATE_PTR(new BACKEND_STATE(), BACKEND_STATE_DELETER{release_backend_state});
}

std::string path_join(const std::string& directory, const std::string& name) {
  return directory + "/" + name;
}
