// Interned names: every identifier and literal text of the tree, the model and the
// intermediate code is stored once per process; a NAME_ID is its index, so comparing
// two names is comparing two integers.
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
  // The one pool of the process, created on first use and kept until exit.
  static NAME_POOL& instance();
  NAME_POOL();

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

inline NAME_ID intern(std::string_view text) { return NAME_POOL::instance().intern(text); }
inline const std::string& name_text(NAME_ID id) { return NAME_POOL::instance().text(id); }
