// kesl_runtime_pool.cpp - small tracked blocks recycled by size class.
//
// Most blocks of a kesl program are small and short-lived: an event lives
// for one delivery, a string literal for a statement. Blocks up to
// kLargestPooled bytes come from 64 KB chunks, each chunk cut into slots of
// one size class; a released slot goes onto its class's free list and the
// next allocation of the class takes it back, so an allocation and a release
// are a handful of instructions each, without malloc, free or a hash lookup.
//
// The slot itself is the block's record: an 8-byte header before the block
// holds the place number + 1 while the block is live and 0 once it is
// released. That keeps what the record set gives the larger blocks:
//  - the leak report lists every live slot with its place (pool_records);
//  - a second release of a slot finds the header at 0;
//  - an address that is no slot start of a pool chunk is no pool block, and
//    the release goes on to the record set, which refuses it as foreign.
// A chunk is found from any address through a map of the 32-bit address
// space by 64 KB unit (64 KB of bytes): no search.
//
// Under AddressSanitizer the pool is off and every block comes from malloc,
// so that the sanitizer still sees every use of a block after its release.
#include <cstdint>
#include <cstdlib>
#include <vector>

#pragma pack(push)
#include "kesl_runtime_pool.hpp"
#pragma pack(pop)

// The classes and the chunk map: plain zero-initialised data, like the
// record set, so they outlive every static destructor. Defined under
// AddressSanitizer too, where they stay empty, for the header's inline paths.
// No count of live slots is kept: an allocation and a release touch only the
// slot and its class, and the leak report, which wants the number, walks the
// chunks anyway.
extern "C" {
__kesl_pool_class_t __kesl_pool_classes[__KESL_POOL_LARGEST / __KESL_POOL_CLASS_STEP];
uint8_t __kesl_pool_chunk_class[1u << (32 - __KESL_POOL_CHUNK_BITS)];
}

namespace kesl {

#if defined(__SANITIZE_ADDRESS__)

uint32_t pool_live() { return 0; }
void pool_records(std::vector<POOL_RECORD>&) {}

#else

static_assert(kClassCount < 255, "a class number fits the chunk map");

namespace {

// Every chunk, for the leak report. Never freed, as the record set.
char** g_chunks;
uint32_t g_chunk_count;
uint32_t g_chunk_capacity;

void add_chunk(SIZE_CLASS& cls, uint32_t size_class) {
  void* chunk = nullptr;
  if (posix_memalign(&chunk, kChunkBytes, kChunkBytes) != 0) out_of_memory(KESL_HERE);
  if (g_chunk_count == g_chunk_capacity) {
    g_chunk_capacity = g_chunk_capacity == 0 ? 64 : 2 * g_chunk_capacity;
    g_chunks = static_cast<char**>(std::realloc(g_chunks, sizeof(char*) * g_chunk_capacity));
    if (g_chunks == nullptr) out_of_memory(KESL_HERE);
  }
  g_chunks[g_chunk_count++] = static_cast<char*>(chunk);
  __kesl_pool_chunk_class[reinterpret_cast<uintptr_t>(chunk) >> kChunkBits] =
      static_cast<uint8_t>(size_class + 1);
  cls.fresh = static_cast<char*>(chunk);
  cls.fresh_end = cls.fresh + used_bytes(size_class);
}

}  // namespace

SLOT_HEADER* fresh_slot(SIZE_CLASS& cls, uint32_t size_class) {
  if (cls.fresh == cls.fresh_end) add_chunk(cls, size_class);
  auto* slot = reinterpret_cast<SLOT_HEADER*>(cls.fresh);
  cls.fresh += slot_bytes(size_class);
  return slot;
}

namespace {

// Calls `live(slot)` for every live slot, chunk by chunk.
template <typename LIVE>
void for_each_live_slot(LIVE live) {
  for (uint32_t c = 0; c < g_chunk_count; ++c) {
    char* chunk = g_chunks[c];
    uint32_t size_class =
        __kesl_pool_chunk_class[reinterpret_cast<uintptr_t>(chunk) >> kChunkBits] - 1;
    const SIZE_CLASS& cls = __kesl_pool_classes[size_class];
    // The newest chunk of a class is used only up to `fresh`.
    char* end = chunk + used_bytes(size_class);
    if (cls.fresh_end == end) end = cls.fresh;
    for (char* at = chunk; at < end; at += slot_bytes(size_class)) {
      auto* slot = reinterpret_cast<SLOT_HEADER*>(at);
      if (slot->place != 0) live(*slot);
    }
  }
}

}  // namespace

uint32_t pool_live() {
  uint32_t count = 0;
  for_each_live_slot([&count](const SLOT_HEADER&) { ++count; });
  return count;
}

void pool_records(std::vector<POOL_RECORD>& records) {
  for_each_live_slot([&records](SLOT_HEADER& slot) {
    records.push_back(POOL_RECORD{reinterpret_cast<char*>(&slot) + kHeaderBytes, slot.place - 1});
  });
}

#endif

}  // namespace kesl
