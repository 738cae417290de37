// Interned names: every identifier and literal text of the tree, the model and the
// intermediate code is stored once per run, in the pool the run's context owns; a NAME_ID
// is its index, so comparing two names is comparing two integers. Ids of one pool mean
// nothing in another.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

using NAME_ID = int;
inline constexpr NAME_ID NO_NAME = -1;  // reads back as the empty text
// "<empty>", the name of nodes without one, is interned first, so its id is 0.
inline constexpr NAME_ID EMPTY_NAME = 0;

class NAME_POOL {
 public:
  // The pool intern() and name_text() use: that of the latest NAME_POOL_SCOPE still
  // alive (a run's context holds one for its life), or, outside every run, a pool of the
  // process's own, for models built by hand.
  static NAME_POOL& active();
  NAME_POOL();
  NAME_POOL(const NAME_POOL&) = delete;
  NAME_POOL& operator=(const NAME_POOL&) = delete;

  // Returns the id of `text`, appending it when it is new.
  NAME_ID intern(std::string_view text);
  // The text of `id`; NO_NAME (and any unknown id) reads as "".
  const std::string& text(NAME_ID id) const;
  int size() const { return static_cast<int>(texts_.size()); }

 private:
  // The parser interns every token with text, so the lookup is on the hot path of the
  // front end: an open-addressing table of {hash, id} pairs, at most half full, probed
  // linearly. A probe compares the stored hash first and touches the text only when the
  // hashes agree, which is nearly always the match itself.
  struct SLOT {
    uint32_t hash;
    NAME_ID id;  // NO_NAME marks a free slot
  };
  static uint32_t hash_of(std::string_view text);
  void grow();

  // A deque keeps the strings in place, so references handed out by text() stay valid.
  std::deque<std::string> texts_;
  std::vector<SLOT> slots_;  // a power of two in size
};

// Makes `pool` the active one while the scope lives. Scopes may end in any order (a
// language server keeps older models while it checks a new one, and reads each with its
// own pool): the active pool is always that of the latest scope still alive.
class NAME_POOL_SCOPE {
 public:
  explicit NAME_POOL_SCOPE(NAME_POOL& pool);
  ~NAME_POOL_SCOPE();
  NAME_POOL_SCOPE(const NAME_POOL_SCOPE&) = delete;
  NAME_POOL_SCOPE& operator=(const NAME_POOL_SCOPE&) = delete;

 private:
  friend class NAME_POOL;
  NAME_POOL& pool_;
  NAME_POOL_SCOPE* earlier_;  // the live scopes form a list, the latest at its head
  NAME_POOL_SCOPE* later_ = nullptr;
};

inline NAME_ID intern(std::string_view text) { return NAME_POOL::active().intern(text); }
inline const std::string& name_text(NAME_ID id) { return NAME_POOL::active().text(id); }
