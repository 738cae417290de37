#include "semantic/name_pool.h"

#include <cstring>

namespace {

// Room for the names of a small project before the first growth.
constexpr size_t INITIAL_SLOTS = 1024;

uint64_t mix(uint64_t h) {
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 29;
  return h;
}

uint64_t load64(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

uint64_t load32(const char* p) {
  uint32_t word;
  std::memcpy(&word, p, 4);
  return word;
}

}  // namespace

namespace {
// The latest live scope. A run and everything that reads its names stay on one thread at
// a time, so one list serves the process.
NAME_POOL_SCOPE* latest_scope = nullptr;
}  // namespace

NAME_POOL& NAME_POOL::active() {
  if (latest_scope) return latest_scope->pool_;
  static NAME_POOL outside_every_run;
  return outside_every_run;
}

NAME_POOL_SCOPE::NAME_POOL_SCOPE(NAME_POOL& pool) : pool_(pool), earlier_(latest_scope) {
  if (earlier_) earlier_->later_ = this;
  latest_scope = this;
}

NAME_POOL_SCOPE::~NAME_POOL_SCOPE() {
  if (earlier_) earlier_->later_ = later_;
  if (later_)
    later_->earlier_ = earlier_;
  else
    latest_scope = earlier_;
}

NAME_POOL::NAME_POOL() : slots_(INITIAL_SLOTS, SLOT{0, NO_NAME}) { intern("<empty>"); }

// Eight bytes at a time, with fixed-size loads only: identifiers are short, and a
// byte-wise loop or a call of memcpy for the tail would cost more than the table probe.
// A tail shorter than eight bytes is read as two overlapping words.
uint32_t NAME_POOL::hash_of(std::string_view text) {
  const char* p = text.data();
  size_t n = text.size();
  uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
  if (n >= 8) {
    const char* last = p + n - 8;
    for (; p < last; p += 8) h = mix(h ^ load64(p));
    h = mix(h ^ load64(last));
  } else if (n >= 4) {
    h = mix(h ^ (load32(p) | load32(p + n - 4) << 32));
  } else if (n > 0) {
    uint64_t a = static_cast<unsigned char>(p[0]);
    uint64_t b = static_cast<unsigned char>(p[n / 2]);
    uint64_t c = static_cast<unsigned char>(p[n - 1]);
    h = mix(h ^ (a | b << 8 | c << 16));
  }
  h *= 0x94D049BB133111EBull;
  return static_cast<uint32_t>(h >> 32);
}

NAME_ID NAME_POOL::intern(std::string_view text) {
  const uint32_t hash = hash_of(text);
  size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const SLOT& slot = slots_[i];
    if (slot.id == NO_NAME) break;
    if (slot.hash == hash && texts_[static_cast<size_t>(slot.id)] == text) return slot.id;
  }
  const NAME_ID id = static_cast<NAME_ID>(texts_.size());
  texts_.emplace_back(text);
  if (texts_.size() * 2 > slots_.size()) grow();
  mask = slots_.size() - 1;
  size_t i = hash & mask;
  while (slots_[i].id != NO_NAME) i = (i + 1) & mask;
  slots_[i] = {hash, id};
  return id;
}

void NAME_POOL::grow() {
  std::vector<SLOT> old(slots_.size() * 2, SLOT{0, NO_NAME});
  old.swap(slots_);
  const size_t mask = slots_.size() - 1;
  for (const SLOT& slot : old) {
    if (slot.id == NO_NAME) continue;
    size_t i = slot.hash & mask;
    while (slots_[i].id != NO_NAME) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

const std::string& NAME_POOL::text(NAME_ID id) const {
  static const std::string empty;
  if (id < 0 || id >= static_cast<NAME_ID>(texts_.size())) return empty;
  return texts_[static_cast<size_t>(id)];
}
