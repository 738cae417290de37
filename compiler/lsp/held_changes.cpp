/*
 * Queues message bodies in arrival order with a running byte total, and hands the largest dropped
 * buffer back through hold for reuse.
 */
#include "lsp/held_changes.h"

#include <algorithm>

bool HELD_CHANGES::full_for(size_t bytes) const {
  // An empty queue is never full, so a single body above the byte limit can still be held.
  return !held_.empty() && (held_.size() >= MAX_HELD_MESSAGES || bytes_ + bytes > MAX_HELD_BYTES);
}

void HELD_CHANGES::drop_document(const std::string& uri) {
  for (auto held = held_.begin(); held != held_.end();) {
    if (held->uri != uri) {
      ++held;
      continue;
    }
    // Must precede the swap, which changes this body's size.
    bytes_ -= held->body.size();
    if (held->body.capacity() > spare_.capacity()) spare_.swap(held->body);
    held = held_.erase(held);
  }
}

void HELD_CHANGES::hold(std::string& body, const std::string& uri) {
  bytes_ += body.size();
  held_.push_back(HELD{std::move(body), uri});
  body = std::move(spare_);
  spare_.clear();
}

// The caller must check empty() first: front() on an empty deque is undefined.
std::string HELD_CHANGES::take_oldest() {
  std::string body = std::move(held_.front().body);
  held_.pop_front();
  bytes_ -= body.size();
  return body;
}
