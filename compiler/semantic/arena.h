// Arenas of 4096-byte blocks that own the syntax trees and the model.
//
// Every object is preceded by a one-word header (an instance of HEADER_IMPL<T>) whose
// single virtual operation destroys the object behind it and returns the bytes it
// occupies, so an arena can be walked object by object and released as a whole.
// Objects are never freed one by one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

class OBJECT_HEADER {
 public:
  // Destroys the object that follows this header; returns the bytes header + object use.
  virtual size_t destroy_object() = 0;

 protected:
  ~OBJECT_HEADER() = default;
};

template <class T>
class HEADER_IMPL final : public OBJECT_HEADER {
 public:
  static constexpr size_t object_offset() {
    return (sizeof(HEADER_IMPL) + alignof(T) - 1) / alignof(T) * alignof(T);
  }
  T* object() { return reinterpret_cast<T*>(reinterpret_cast<char*>(this) + object_offset()); }
  size_t destroy_object() override {
    object()->~T();
    return object_offset() + sizeof(T);
  }
};

class BUFFER_ALLOCATOR {
 public:
  static constexpr size_t BLOCK_SIZE = 4096;
  // Room reserved at the start of each block for its link and fill cursor.
  static constexpr size_t BLOCK_HEADER_AREA = 20;
  // Objects are placed on this boundary; the cursor is rounded up before each request.
  // The word of the headers: no arena object needs more (create() checks), and a syntax
  // node with its header then takes 40 bytes instead of 48.
  static constexpr size_t ALIGNMENT = alignof(void*);
  // Largest request an empty block can hold: the first object starts at the header area
  // rounded up to the alignment, not right after it.
  static constexpr size_t MAX_REQUEST =
      BLOCK_SIZE - (BLOCK_HEADER_AREA + ALIGNMENT - 1) / ALIGNMENT * ALIGNMENT;

  BUFFER_ALLOCATOR() = default;
  BUFFER_ALLOCATOR(const BUFFER_ALLOCATOR&) = delete;
  BUFFER_ALLOCATOR& operator=(const BUFFER_ALLOCATOR&) = delete;
  ~BUFFER_ALLOCATOR() { release(); }

  // Returns `bytes` of raw space from the first block, starting at the current one, that
  // still has room; a new block is linked at the end when none has. nullptr when
  // `bytes` exceeds MAX_REQUEST.
  void* allocate(size_t bytes) {
    // Most requests fit the current block: that case stays inline.
    if (current_ && bytes <= MAX_REQUEST) {
      char* at = align_up(current_->cursor);
      if (at + bytes <= current_->end()) {
        current_->cursor = at + bytes;
        return at;
      }
    }
    return allocate_in_later_block(bytes);
  }
  // Destroys every object (in allocation order) and frees all blocks.
  void release();
  // Exchanges the contents of two arenas: a tree built in a scratch arena replaces the
  // one a module holds, and the old one goes with the scratch arena.
  void swap(BUFFER_ALLOCATOR& other) noexcept {
    std::swap(first_, other.first_);
    std::swap(current_, other.current_);
    std::swap(last_, other.last_);
    chunks_.swap(other.chunks_);
    std::swap(spare_, other.spare_);
    std::swap(spare_end_, other.spare_end_);
    std::swap(next_chunk_blocks_, other.next_chunk_blocks_);
  }
  int block_count() const;

 private:
  // Blocks are cut from chunks of several blocks, each chunk one allocation on the block
  // boundary: a separate aligned allocation per block costs the C library about a block of
  // padding each and doubles the pages a large tree touches. Chunks grow from one block
  // to CHUNK_BLOCKS_MAX, so a small arena stays small.
  static constexpr size_t CHUNK_BLOCKS_MAX = 256;

  void* allocate_in_later_block(size_t bytes);
  char* new_block_memory();

  struct BLOCK {
    BLOCK* next;
    char* cursor;  // where the next object of this block goes
    char* start() { return reinterpret_cast<char*>(this); }
    char* first_object() { return start() + BLOCK_HEADER_AREA; }
    char* end() { return start() + BLOCK_SIZE; }
  };
  static char* align_up(char* p) {
    auto v = reinterpret_cast<std::uintptr_t>(p);
    return reinterpret_cast<char*>((v + ALIGNMENT - 1) & ~(std::uintptr_t)(ALIGNMENT - 1));
  }
  BLOCK* first_ = nullptr;
  BLOCK* current_ = nullptr;
  BLOCK* last_ = nullptr;
  std::vector<char*> chunks_;  // every chunk allocated, freed by release()
  char* spare_ = nullptr;      // the next unused block of the newest chunk
  char* spare_end_ = nullptr;
  size_t next_chunk_blocks_ = 1;
};

// Places objects of any class in an arena behind their HEADER_IMPL header.
class CLASS_ALLOC_POLICY {
 public:
  explicit CLASS_ALLOC_POLICY(BUFFER_ALLOCATOR& arena) : arena_(&arena) {}

  template <class T, class... Args>
  T* create(Args&&... args) {
    using H = HEADER_IMPL<T>;
    static_assert(alignof(T) <= BUFFER_ALLOCATOR::ALIGNMENT);
    static_assert(H::object_offset() + sizeof(T) <= BUFFER_ALLOCATOR::MAX_REQUEST,
                  "arena objects must fit in one block");
    void* raw = arena_->allocate(H::object_offset() + sizeof(T));
    if (!raw) throw std::bad_alloc();  // unreachable: the static_assert bounds the size
    H* header = new (raw) H();
    return new (header->object()) T(std::forward<Args>(args)...);
  }

 private:
  BUFFER_ALLOCATOR* arena_;
};

template <class T, class... Args>
T* arena_new(BUFFER_ALLOCATOR& arena, Args&&... args) {
  return CLASS_ALLOC_POLICY(arena).create<T>(std::forward<Args>(args)...);
}
