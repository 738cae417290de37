/*
 * Computes XXH3 hashes of parts, texts and files. The builder gathers small parts in pending_ and
 * hashes them in order at each flush; the free functions hash bare bytes without a length, so
 * digest_of a text equals digest_file of a file holding the same bytes.
 */
#include "backend/content_digest.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <xxhash.h>

DIGEST_BUILDER::DIGEST_BUILDER() : state_(XXH3_createState()) {
  XXH3_128bits_reset(static_cast<XXH3_state_t*>(state_));
}

DIGEST_BUILDER::~DIGEST_BUILDER() { XXH3_freeState(static_cast<XXH3_state_t*>(state_)); }

void DIGEST_BUILDER::flush() {
  XXH3_128bits_update(static_cast<XXH3_state_t*>(state_), pending_.data(), used_);
  used_ = 0;
}

// Bypasses pending_, which keeps the parts in order only because add_bytes flushes before calling
// it.
void DIGEST_BUILDER::add_large(const void* bytes, size_t count) {
  XXH3_128bits_update(static_cast<XXH3_state_t*>(state_), bytes, count);
}

void DIGEST_BUILDER::add(std::string_view text) {
  add_number(static_cast<int64_t>(text.size()));
  add_bytes(text.data(), text.size());
}

void DIGEST_BUILDER::add_digest(const CONTENT_DIGEST& digest) {
  add_number(static_cast<int64_t>(digest.low));
  add_number(static_cast<int64_t>(digest.high));
}

CONTENT_DIGEST DIGEST_BUILDER::result() {
  // Bytes still waiting in pending_ must go in first; the state is not reset, so parts added later
  // extend the same digest.
  flush();
  XXH128_hash_t hash = XXH3_128bits_digest(static_cast<XXH3_state_t*>(state_));
  return {hash.low64, hash.high64};
}

CONTENT_DIGEST digest_of(std::string_view text) {
  XXH128_hash_t hash = XXH3_128bits(text.data(), text.size());
  return {hash.low64, hash.high64};
}

bool digest_file(const std::string& path, CONTENT_DIGEST* digest, uint64_t* length) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  XXH3_state_t* state = XXH3_createState();
  XXH3_128bits_reset(state);
  std::array<char, 1 << 16> buffer;
  uint64_t total = 0;
  bool good = true;
  for (;;) {
    ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    // A failed read still fills both outputs, but they cover only the bytes read before it; a
    // failed open leaves them untouched.
    if (got < 0) good = false;
    if (got <= 0) break;
    XXH3_128bits_update(state, buffer.data(), static_cast<size_t>(got));
    total += static_cast<uint64_t>(got);
  }
  ::close(fd);
  XXH128_hash_t hash = XXH3_128bits_digest(state);
  XXH3_freeState(state);
  *digest = {hash.low64, hash.high64};
  *length = total;
  return good;
}

uint64_t checksum_of(std::string_view text) { return XXH3_64bits(text.data(), text.size()); }
