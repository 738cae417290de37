// Arenas: objects packed into 4096-byte blocks behind their headers, never across a block
// end, and every object destroyed, in allocation order, when the arena is released.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "semantic/arena.h"

namespace {

constexpr size_t BLOCK = BUFFER_ALLOCATOR::BLOCK_SIZE;

// An object of N bytes that records its destruction.
template <size_t N>
struct TRACKED {
  explicit TRACKED(std::vector<int>* log, int id) : log(log), id(id) {}
  ~TRACKED() { log->push_back(id); }
  std::vector<int>* log;
  int id;
  char payload[N];
};

// Blocks are allocated on their own size boundary, so the block of an address is its
// address rounded down.
uintptr_t block_of(const void* p) { return reinterpret_cast<uintptr_t>(p) / BLOCK; }

template <class T>
void expect_inside_one_block(const T* object) {
  auto start = reinterpret_cast<uintptr_t>(object);
  EXPECT_EQ(block_of(object), (start + sizeof(T) - 1) / BLOCK) << "object crosses a block end";
  EXPECT_GE(start % BLOCK, BUFFER_ALLOCATOR::BLOCK_HEADER_AREA) << "object in the header area";
}

TEST(Arena, ObjectsNeverCrossABlockEnd) {
  std::vector<int> log;
  BUFFER_ALLOCATOR arena;
  for (int i = 0; i < 300; ++i) {
    expect_inside_one_block(arena_new<TRACKED<40>>(arena, &log, i));
    expect_inside_one_block(arena_new<TRACKED<700>>(arena, &log, i));
    expect_inside_one_block(arena_new<TRACKED<3>>(arena, &log, i));
  }
}

// An object of exactly the largest size the arena accepts (header included).
struct LARGEST {
  char bytes[BUFFER_ALLOCATOR::MAX_REQUEST - HEADER_IMPL<char>::object_offset()];
};
static_assert(HEADER_IMPL<LARGEST>::object_offset() + sizeof(LARGEST) ==
              BUFFER_ALLOCATOR::MAX_REQUEST);

TEST(Arena, LargestObjectFitsAFreshBlock) {
  std::vector<int> log;
  BUFFER_ALLOCATOR arena;
  arena_new<TRACKED<8>>(arena, &log, 0);
  expect_inside_one_block(arena_new<LARGEST>(arena));
  expect_inside_one_block(arena_new<LARGEST>(arena));
  EXPECT_EQ(arena.block_count(), 3);
}

TEST(Arena, RequestAboveTheLimitIsRefused) {
  BUFFER_ALLOCATOR arena;
  EXPECT_EQ(arena.allocate(BUFFER_ALLOCATOR::MAX_REQUEST + 1), nullptr);
  EXPECT_EQ(arena.block_count(), 0);
}

// Small objects fill a block before the next one is taken.
TEST(Arena, BlocksFillBeforeTheNextIsTaken) {
  std::vector<int> log;
  BUFFER_ALLOCATOR arena;
  std::vector<uintptr_t> blocks;
  for (int i = 0; i < 1000; ++i) {
    auto* object = arena_new<TRACKED<48>>(arena, &log, i);
    if (blocks.empty() || blocks.back() != block_of(object)) blocks.push_back(block_of(object));
  }
  EXPECT_EQ(static_cast<int>(blocks.size()), arena.block_count());
  // 1000 objects of at least 64 bytes with their headers need at least 16 blocks; a block
  // holds at least (4096 - 64) / 80 of them.
  EXPECT_GE(arena.block_count(), 16);
  EXPECT_LE(arena.block_count(), 1000 / ((BLOCK - 64) / 80) + 1);
}

TEST(Arena, ReleaseDestroysEveryObjectInAllocationOrder) {
  std::vector<int> log;
  std::vector<int> expected;
  {
    BUFFER_ALLOCATOR arena;
    for (int i = 0; i < 200; ++i) {
      if (i % 3 == 0)
        arena_new<TRACKED<1000>>(arena, &log, i);
      else
        arena_new<TRACKED<5>>(arena, &log, i);
      expected.push_back(i);
    }
    arena.release();
    EXPECT_EQ(log, expected);
    EXPECT_EQ(arena.block_count(), 0);
    // A released arena is usable again, and its destructor releases what it holds.
    arena_new<TRACKED<5>>(arena, &log, 999);
    EXPECT_EQ(arena.block_count(), 1);
  }
  expected.push_back(999);
  EXPECT_EQ(log, expected);
}

TEST(Arena, ReleaseOfAnEmptyArena) {
  BUFFER_ALLOCATOR arena;
  arena.release();
  arena.release();
  EXPECT_EQ(arena.block_count(), 0);
}

}  // namespace
