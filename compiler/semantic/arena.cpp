/*
 * Serves arena requests from linked blocks and takes everything back at once. A request the inline
 * path cannot place comes here, and when no block from the current one on has room, a new block is
 * cut from the newest chunk. Release first walks the blocks to destroy the objects, then frees the
 * chunks that hold them.
 */
#include "semantic/arena.h"

#include <cstdint>
#include <cstdlib>

char* BUFFER_ALLOCATOR::new_block_memory() {
  if (spare_ == spare_end_) {
    // A whole number of blocks, as aligned_alloc wants a size that is a multiple of the alignment.
    size_t bytes = next_chunk_blocks_ * BLOCK_SIZE;
    void* raw = std::aligned_alloc(BLOCK_SIZE, bytes);
    if (!raw) throw std::bad_alloc();
    chunks_.push_back(static_cast<char*>(raw));
    spare_ = static_cast<char*>(raw);
    spare_end_ = spare_ + bytes;
    if (next_chunk_blocks_ < CHUNK_BLOCKS_MAX) next_chunk_blocks_ *= 2;
  }
  char* block = spare_;
  spare_ += BLOCK_SIZE;
  return block;
}

void* BUFFER_ALLOCATOR::allocate_in_later_block(size_t bytes) {
  if (bytes > MAX_REQUEST) return nullptr;
  for (BLOCK* b = current_; b; b = b->next) {
    char* at = align_up(b->cursor);
    if (at + bytes <= b->end()) {
      current_ = b;
      b->cursor = at + bytes;
      return at;
    }
  }
  BLOCK* b = reinterpret_cast<BLOCK*>(new_block_memory());
  b->next = nullptr;
  b->cursor = b->first_object();
  if (last_)
    last_->next = b;
  else
    first_ = b;
  last_ = current_ = b;
  char* at = align_up(b->cursor);
  b->cursor = at + bytes;
  return at;
}

void BUFFER_ALLOCATOR::release() {
  for (BLOCK* b = first_; b; b = b->next) {
    // Repeats the rounding done when allocating: with 8-byte pointers the first header is at 24,
    // not 20. Each returned size leads to the next header, so every request must hold a
    // constructed header and object.
    char* p = align_up(b->first_object());
    while (p < b->cursor) {
      auto* header = reinterpret_cast<OBJECT_HEADER*>(p);
      p = align_up(p + header->destroy_object());
    }
  }
  for (char* chunk : chunks_) std::free(chunk);
  chunks_.clear();
  // Leaves an empty arena that can be filled again, and makes a second release harmless.
  first_ = current_ = last_ = nullptr;
  spare_ = spare_end_ = nullptr;
  next_chunk_blocks_ = 1;
}

int BUFFER_ALLOCATOR::block_count() const {
  int n = 0;
  for (BLOCK* b = first_; b; b = b->next) ++n;
  return n;
}
