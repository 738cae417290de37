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
#include "kesl_runtime.hpp"
#pragma pack(pop)

namespace kesl {

#if defined(__SANITIZE_ADDRESS__)

void* pool_alloc(__kesl_int, uint32_t) { return nullptr; }
POOL_RELEASE pool_free(void*) { return POOL_RELEASE::kNotPooled; }
uint32_t pool_live() { return 0; }
void pool_records(std::vector<POOL_RECORD>&) {}

#else

namespace {

constexpr uint32_t kChunkBits = 16;
constexpr uint32_t kChunkBytes = 1u << kChunkBits;
constexpr uint32_t kHeaderBytes = 8;  // keeps blocks 8-byte aligned
constexpr uint32_t kClassStep = 8;
constexpr uint32_t kClassCount = kLargestPooled / kClassStep;

struct SLOT_HEADER {
    uint32_t place;    // place number + 1; 0 while the slot is free
    SLOT_HEADER* next; // the next free slot of the class while free
};

struct SIZE_CLASS {
    SLOT_HEADER* free_slots;
    char* fresh;      // the part of the newest chunk no slot has used yet
    char* fresh_end;
};

SIZE_CLASS g_classes[kClassCount];

// g_chunk_class[address >> 16]: the size class + 1 of the chunk there, 0 for
// memory that is no pool chunk. Plain zero-initialised data, like the record
// set, so it outlives every static destructor.
uint8_t g_chunk_class[1u << (32 - kChunkBits)];
static_assert(kClassCount < 255, "a class number fits the chunk map");

// Every chunk, for the leak report. Never freed, as the record set.
char** g_chunks;
uint32_t g_chunk_count;
uint32_t g_chunk_capacity;

constexpr uint32_t slot_bytes(uint32_t size_class) { return kHeaderBytes + (size_class + 1) * kClassStep; }
constexpr uint32_t slots_per_chunk(uint32_t size_class) { return kChunkBytes / slot_bytes(size_class); }
constexpr uint32_t used_bytes(uint32_t size_class) { return slots_per_chunk(size_class) * slot_bytes(size_class); }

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

uint32_t g_live;  // live pooled blocks

__attribute__((noinline)) void add_chunk(SIZE_CLASS& cls, uint32_t size_class) {
    void* chunk = nullptr;
    if (posix_memalign(&chunk, kChunkBytes, kChunkBytes) != 0)
        internal_error(KESL_HERE);
    if (g_chunk_count == g_chunk_capacity) {
        g_chunk_capacity = g_chunk_capacity == 0 ? 64 : 2 * g_chunk_capacity;
        g_chunks = static_cast<char**>(std::realloc(g_chunks, sizeof(char*) * g_chunk_capacity));
        if (g_chunks == nullptr)
            internal_error(KESL_HERE);
    }
    g_chunks[g_chunk_count++] = static_cast<char*>(chunk);
    g_chunk_class[reinterpret_cast<uintptr_t>(chunk) >> kChunkBits] = static_cast<uint8_t>(size_class + 1);
    cls.fresh = static_cast<char*>(chunk);
    cls.fresh_end = cls.fresh + used_bytes(size_class);
}

}  // namespace

void* pool_alloc(__kesl_int size, uint32_t place) {
    if (static_cast<uint32_t>(size - 1) >= kLargestPooled)
        return nullptr;
    uint32_t size_class = static_cast<uint32_t>(size - 1) / kClassStep;
    SIZE_CLASS& cls = g_classes[size_class];
    SLOT_HEADER* slot = cls.free_slots;
    if (__builtin_expect(slot != nullptr, 1)) {
        cls.free_slots = slot->next;
    } else {
        if (cls.fresh == cls.fresh_end)
            add_chunk(cls, size_class);
        slot = reinterpret_cast<SLOT_HEADER*>(cls.fresh);
        cls.fresh += slot_bytes(size_class);
    }
    slot->place = place + 1;
    ++g_live;
    return reinterpret_cast<char*>(slot) + kHeaderBytes;
}

POOL_RELEASE pool_free(void* block) {
    uintptr_t address = reinterpret_cast<uintptr_t>(block);
    uint32_t chunk_class = g_chunk_class[address >> kChunkBits];
    if (chunk_class == 0)
        return POOL_RELEASE::kNotPooled;
    uint32_t size_class = chunk_class - 1;
    // The slot's offset in its chunk must be a whole number of slots: an
    // address below the first header wraps round and fails the bound.
    uint32_t offset = static_cast<uint32_t>(address & (kChunkBytes - 1)) - kHeaderBytes;
    if (offset >= used_bytes(size_class))
        return POOL_RELEASE::kRefused;
    uint32_t index = static_cast<uint32_t>((uint64_t{offset} * kReciprocals.of[size_class]) >> 32);
    if (index * slot_bytes(size_class) != offset)
        return POOL_RELEASE::kRefused;
    auto* slot = reinterpret_cast<SLOT_HEADER*>(address - kHeaderBytes);
    if (slot->place == 0)  // released already, or never handed out
        return POOL_RELEASE::kRefused;
    slot->place = 0;
    --g_live;
    SIZE_CLASS& cls = g_classes[size_class];
    slot->next = cls.free_slots;
    cls.free_slots = slot;
    return POOL_RELEASE::kReleased;
}

uint32_t pool_live() { return g_live; }

void pool_records(std::vector<POOL_RECORD>& records) {
    for (uint32_t c = 0; c < g_chunk_count; ++c) {
        char* chunk = g_chunks[c];
        uint32_t size_class = g_chunk_class[reinterpret_cast<uintptr_t>(chunk) >> kChunkBits] - 1;
        const SIZE_CLASS& cls = g_classes[size_class];
        // The newest chunk of a class is used only up to `fresh`.
        char* end = chunk + used_bytes(size_class);
        if (cls.fresh_end == end)
            end = cls.fresh;
        for (char* at = chunk; at < end; at += slot_bytes(size_class)) {
            auto* slot = reinterpret_cast<SLOT_HEADER*>(at);
            if (slot->place != 0)
                records.push_back(POOL_RECORD{at + kHeaderBytes, slot->place - 1});
        }
    }
}

#endif

}  // namespace kesl
