#include "arena.h"

#include <cstdint>
#include <cstdlib>

void* BUFFER_ALLOCATOR::allocate(size_t bytes) {
  if (bytes > MAX_REQUEST) return nullptr;
  for (BLOCK* b = current_; b; b = b->next) {
    char* at = align_up(b->cursor);
    if (at + bytes <= b->end()) {
      current_ = b;
      b->cursor = at + bytes;
      return at;
    }
  }
  void* raw = std::aligned_alloc(BLOCK_SIZE, BLOCK_SIZE);
  if (!raw) throw std::bad_alloc();
  BLOCK* b = static_cast<BLOCK*>(raw);
  b->next = nullptr;
  b->cursor = b->first_object();
  if (last_) last_->next = b; else first_ = b;
  last_ = current_ = b;
  char* at = align_up(b->cursor);
  b->cursor = at + bytes;
  return at;
}

void BUFFER_ALLOCATOR::release() {
  BLOCK* b = first_;
  while (b) {
    char* p = align_up(b->first_object());
    while (p < b->cursor) {
      auto* header = reinterpret_cast<OBJECT_HEADER*>(p);
      p = align_up(p + header->destroy_object());
    }
    BLOCK* next = b->next;
    std::free(b);
    b = next;
  }
  first_ = current_ = last_ = nullptr;
}

int BUFFER_ALLOCATOR::block_count() const {
  int n = 0;
  for (BLOCK* b = first_; b; b = b->next) ++n;
  return n;
}
