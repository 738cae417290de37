// kesl_runtime_pool.hpp - the pool's allocation and release, inline in the
// runtime's allocation entry points (see kesl_runtime_pool.cpp).
#ifndef KESL_RUNTIME_POOL_HPP
#define KESL_RUNTIME_POOL_HPP

#include <cstdint>

#include "kesl_runtime.hpp"

namespace kesl {

#if defined(__SANITIZE_ADDRESS__)

inline void* pool_alloc(__kesl_int, uint32_t) { return nullptr; }
inline POOL_RELEASE pool_free(void*) { return POOL_RELEASE::kNotPooled; }

#else

// The layout and the globals are the header's (kesl_runtime.h), whose inline
// paths take and give back slots in generated code.
constexpr uint32_t kChunkBits = __KESL_POOL_CHUNK_BITS;
constexpr uint32_t kChunkBytes = 1u << kChunkBits;
constexpr uint32_t kHeaderBytes = 8;  // keeps blocks 8-byte aligned
constexpr uint32_t kClassStep = __KESL_POOL_CLASS_STEP;
constexpr uint32_t kClassCount = kLargestPooled / kClassStep;
static_assert(kLargestPooled == __KESL_POOL_LARGEST, "the header's inline paths agree");

using SLOT_HEADER = __kesl_pool_slot_t;
static_assert(sizeof(SLOT_HEADER) == kHeaderBytes, "the slot header is the block's 8 bytes before");
using SIZE_CLASS = __kesl_pool_class_t;

constexpr uint32_t slot_bytes(uint32_t size_class) {
  return kHeaderBytes + (size_class + 1) * kClassStep;
}
constexpr uint32_t slots_per_chunk(uint32_t size_class) {
  return kChunkBytes / slot_bytes(size_class);
}
constexpr uint32_t used_bytes(uint32_t size_class) {
  return slots_per_chunk(size_class) * slot_bytes(size_class);
}

// ceil(2^32 / slot size): an offset below 2^16 times it, shifted down by 32,
// is the offset divided by the slot size, without a division on release.
struct RECIPROCALS {
  uint32_t of[kClassCount];
  constexpr RECIPROCALS() : of{} {
    for (uint32_t c = 0; c < kClassCount; ++c)
      of[c] = static_cast<uint32_t>(((uint64_t{1} << 32) + slot_bytes(c) - 1) / slot_bytes(c));
  }
};
constexpr RECIPROCALS kReciprocals;

// Makes the class's next slot from a new chunk when the newest is used up.
SLOT_HEADER* fresh_slot(SIZE_CLASS& cls, uint32_t size_class);

// A slot of `size` bytes recorded at the place; null when the size is not
// pooled.
inline void* pool_alloc(__kesl_int size, uint32_t place) {
  if (static_cast<uint32_t>(size - 1) >= kLargestPooled) return nullptr;
  uint32_t size_class = static_cast<uint32_t>(size - 1) / kClassStep;
  SIZE_CLASS& cls = __kesl_pool_classes[size_class];
  SLOT_HEADER* slot = cls.free_slots;
  if (__builtin_expect(slot != nullptr, 1))
    cls.free_slots = slot->next;
  else
    slot = fresh_slot(cls, size_class);
  slot->place = place + 1;
  return reinterpret_cast<char*>(slot) + kHeaderBytes;
}

// kRefused: in a pool chunk but no live slot (a second release, or an
// address inside a slot).
inline POOL_RELEASE pool_free(void* block) {
  uintptr_t address = reinterpret_cast<uintptr_t>(block);
  uint32_t chunk_class = __kesl_pool_chunk_class[address >> kChunkBits];
  if (chunk_class == 0) return POOL_RELEASE::kNotPooled;
  uint32_t size_class = chunk_class - 1;
  // The slot's offset in its chunk must be a whole number of slots: an
  // address below the first header wraps round and fails the bound.
  uint32_t offset = static_cast<uint32_t>(address & (kChunkBytes - 1)) - kHeaderBytes;
  if (offset >= used_bytes(size_class)) return POOL_RELEASE::kRefused;
  uint32_t index = static_cast<uint32_t>((uint64_t{offset} * kReciprocals.of[size_class]) >> 32);
  if (index * slot_bytes(size_class) != offset) return POOL_RELEASE::kRefused;
  auto* slot = reinterpret_cast<SLOT_HEADER*>(address - kHeaderBytes);
  if (slot->place == 0)  // released already, or never handed out
    return POOL_RELEASE::kRefused;
  slot->place = 0;
  SIZE_CLASS& cls = __kesl_pool_classes[size_class];
  slot->next = cls.free_slots;
  cls.free_slots = slot;
  return POOL_RELEASE::kReleased;
}

#endif

}  // namespace kesl

#endif  // KESL_RUNTIME_POOL_HPP
