// 128-bit digests of texts and files (XXH3), for deciding whether an input is the one a
// stored result was made from. Not a cryptographic hash: it guards against accidental
// change, not against someone crafting a collision in their own temp folder.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

struct CONTENT_DIGEST {
  uint64_t low = 0, high = 0;
  friend bool operator==(const CONTENT_DIGEST&, const CONTENT_DIGEST&) = default;
};

// Feeds parts in order; a part's length goes in with it, so "ab"+"c" and "a"+"bc" differ.
class DIGEST_BUILDER {
 public:
  DIGEST_BUILDER();
  ~DIGEST_BUILDER();
  DIGEST_BUILDER(const DIGEST_BUILDER&) = delete;
  DIGEST_BUILDER& operator=(const DIGEST_BUILDER&) = delete;

  void add(std::string_view text);
  void add_number(int64_t number) { add_bytes(&number, sizeof number); }
  void add_digest(const CONTENT_DIGEST& digest);
  // Raw bytes without their length, for records of a fixed size.
  void add_bytes(const void* bytes, size_t count) {
    if (count > pending_.size() - used_) flush();
    if (count > pending_.size()) return add_large(bytes, count);
    std::memcpy(pending_.data() + used_, bytes, count);
    used_ += count;
  }
  CONTENT_DIGEST result();

 private:
  void flush();
  void add_large(const void* bytes, size_t count);
  void* state_;  // XXH3_state_t, kept out of this header
  // Small parts are gathered and hashed in blocks: one XXH3 update per part would cost
  // more than the walk that makes them.
  std::array<char, 1 << 14> pending_;
  size_t used_ = 0;
};

CONTENT_DIGEST digest_of(std::string_view text);

// The digest of a file's bytes and its length; false when it cannot be read whole.
bool digest_file(const std::string& path, CONTENT_DIGEST* digest, uint64_t* length);

// 64 bits over a text, for the stored cache's own check of its bytes.
uint64_t checksum_of(std::string_view text);
