// kesl_runtime.cpp - tracked memory with its leak report, and event delivery
// (post layers, the drain, out lists and the out call).
//
// Single-threaded by design: the record set, the layers and the out lists
// are plain memory without locks, like the rest of a kesl program.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/mman.h>

#pragma pack(push)
#include "kesl_runtime_failure.hpp"
#include "kesl_runtime_leak_summary.hpp"
#include "kesl_runtime_out_index.hpp"
#include "kesl_runtime_pool.hpp"
#pragma pack(pop)

namespace kesl {
namespace {

// ---------------------------------------------------------------------------
// The record set: one record per live block, keyed by address. Blocks of up
// to kLargestPooled bytes are recorded by the pool instead (their slot is
// their record, kesl_runtime_pool.cpp); this set holds the larger ones, and
// every block when the pool is off (AddressSanitizer builds).
//
// Open addressing with linear probing, so insert, lookup and erase cost O(1)
// whatever the number of live blocks; the order by address is only needed by
// the leak report, which sorts a copy. A release does not empty its slot but
// marks it (see kReleased): it moves no other record, and the allocation that
// follows - malloc hands the block just freed back out first - finds the
// mark at the end of the same probe and revives it. Marks count towards the
// load, and the table is rebuilt without them when they and the live records
// fill it (amortised O(1) per operation like the growth).
//
// Each record is one 8-byte slot, the key and the number of its place
// together, eight to a cache line: a release and the allocation after it
// touch one line of the table, the one the release just brought in.
// With the keys apart from the places every operation touched two lines; with
// whole 16-byte records in the slots the table at a thousand live blocks no
// longer fitted the first-level cache beside the blocks, and the benchmark
// measured the release a third slower.
//
// A place (size, file, line) is stored once, in the place set below, and
// records name it by number. Generated code allocates from a fixed set of
// lines, with a handful of sizes each (arrays and strings vary), so the
// place set stays small and its entries stay in the cache.
//
// Both sets are plain zero-initialised data without a destructor on purpose:
// they must outlive every static destructor (the leak report runs after main,
// and after an assertion the process ends through exit), and the record set
// keeps the blocks it records reachable for leak checkers (the table is a
// heap block that a global points to, so they scan it).
// ---------------------------------------------------------------------------

struct RECORD {
  uintptr_t key;   // the block's address; 0 marks a free slot
  uint32_t place;  // index into g_places.places
};
static_assert(sizeof(RECORD) == 8, "eight records to a cache line");

// Smallest record table, and its load: rebuilt before live records and marks
// fill more than a quarter of it, so that almost every probe ends at its
// home slot; with the table half full the probe runs were long enough for
// their mispredicted loop exits to show in the benchmark.
constexpr uint32_t kMinSlotBits = 10;
constexpr uint32_t kMaxLoadDivisor = 4;

// Tables of this size and more ask for transparent huge pages: at a million
// live blocks the records span 32 MB, and with 4 KB pages nearly every
// lookup missed the TLB as well as the cache.
constexpr size_t kHugePage = size_t{2} << 20;

struct RECORD_SET {
  RECORD* slots;
  uint32_t mask;   // capacity - 1
  uint32_t shift;  // 32 - log2(capacity): the hash keeps the top bits
  uint32_t live;   // records of live blocks
  uint32_t used;   // slots not free: live records and marks
  uint32_t limit;  // `used` at which the table is rebuilt; 0 before the first
};

// Low bit of a slot's key: the block was released. Blocks are at least
// 8-byte aligned, so no live block's address has it.
constexpr uintptr_t kReleased = 1;

RECORD_SET g_records;

inline uint32_t fibonacci(uint32_t value, uint32_t shift) { return (value * 2654435769u) >> shift; }

inline uint32_t home_slot(const RECORD_SET& set, uintptr_t key) {
  // glibc aligns blocks to 16 bytes here, so the low four bits carry
  // nothing (a sanitizer's 8-byte alignment only makes neighbours share a
  // home slot). Fibonacci hashing spreads the rest into the top bits,
  // which the shift keeps. Dropping only three bits made blocks 64 bytes
  // apart - two interleaved streams of 32-byte chunks - cluster in runs.
  return fibonacci(static_cast<uint32_t>(key >> 4), set.shift);
}

// Zeroed memory for a table, aligned so that a probe run starts within one
// cache line.
void* new_table(size_t bytes) {
  void* table = nullptr;
  size_t alignment = bytes >= kHugePage ? kHugePage : 64;
  if (posix_memalign(&table, alignment, bytes) != 0) out_of_memory(KESL_HERE);
  if (bytes >= kHugePage) madvise(table, bytes, MADV_HUGEPAGE);  // a hint only; may be refused
  std::memset(table, 0, bytes);
  return table;
}

// ---- Places. ----

// `caller`: for blocks the runtime makes on behalf of generated code
// (subscription nodes), the code address of the call that asked for them, so
// that the leak summary can name the kesl place; null otherwise.
struct PLACE {
  __kesl_int size;
  const char* file;
  __kesl_int line;
  const void* caller;
};

struct PLACE_SLOT {
  const char* file;
  __kesl_int line;
  __kesl_int size;
  const void* caller;
  uint32_t number;  // place number + 1; 0 marks a free slot
};

struct PLACE_SET {
  PLACE_SLOT* slots;  // open addressing, at most half full
  uint32_t mask;
  uint32_t shift;
  uint32_t count;
  PLACE* places;  // by number, for the leak report
  uint32_t capacity;
};

PLACE_SET g_places;

inline uint32_t place_slot(const PLACE_SET& set, const char* file, __kesl_int line, __kesl_int size,
                           const void* caller) {
  uint32_t mixed = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(file)) ^
                   (static_cast<uint32_t>(line) * 0x85ebca77u) ^
                   (static_cast<uint32_t>(size) * 0xc2b2ae3du) ^
                   static_cast<uint32_t>(reinterpret_cast<uintptr_t>(caller));
  return fibonacci(mixed, set.shift);
}

__attribute__((noinline)) void grow_places(PLACE_SET& set) {
  uint32_t bits = set.slots == nullptr ? 6 : 33 - set.shift;
  PLACE_SET bigger = set;
  bigger.slots = static_cast<PLACE_SLOT*>(new_table(sizeof(PLACE_SLOT) << bits));
  bigger.shift = 32 - bits;
  bigger.mask = (1u << bits) - 1;
  bigger.capacity = 1u << (bits - 1);
  bigger.places = static_cast<PLACE*>(std::realloc(set.places, sizeof(PLACE) * bigger.capacity));
  if (bigger.places == nullptr) out_of_memory(KESL_HERE);
  for (uint32_t i = 0; set.slots != nullptr && i <= set.mask; ++i) {
    const PLACE_SLOT& slot = set.slots[i];
    if (slot.number == 0) continue;
    uint32_t j = place_slot(bigger, slot.file, slot.line, slot.size, slot.caller);
    while (bigger.slots[j].number != 0) j = (j + 1) & bigger.mask;
    bigger.slots[j] = slot;
  }
  std::free(set.slots);
  set = bigger;
}

// The number of a place, made on its first use.
__attribute__((always_inline)) inline uint32_t place_number(PLACE_SET& set, const char* file,
                                                            __kesl_int line, __kesl_int size,
                                                            const void* caller = nullptr) {
  if (__builtin_expect(set.slots != nullptr, 1)) {
    for (uint32_t i = place_slot(set, file, line, size, caller);; i = (i + 1) & set.mask) {
      const PLACE_SLOT& slot = set.slots[i];
      if (slot.file == file && slot.line == line && slot.size == size && slot.caller == caller &&
          slot.number != 0)
        return slot.number - 1;
      if (slot.number == 0) break;
    }
  }
  // A new place: out of line, reached once per place.
  return [&]() __attribute__((noinline)) {
    if (set.count == set.capacity) grow_places(set);
    uint32_t number = set.count++;
    set.places[number] = PLACE{size, file, line, caller};
    uint32_t i = place_slot(set, file, line, size, caller);
    while (set.slots[i].number != 0) i = (i + 1) & set.mask;
    set.slots[i] = PLACE_SLOT{file, line, size, caller, number + 1};
    return number;
  }
  ();
}

// ---- Records. ----

// Rebuilds the table once live records and marks of released blocks fill
// it to the limit: at twice the size when the live records alone fill half
// of it, otherwise at the same size, which clears the marks. Out of line:
// reached rarely, and the rebuild is paid for by the operations before it.
__attribute__((noinline)) void rebuild(RECORD_SET& set) {
  uint32_t bits = set.slots == nullptr ? kMinSlotBits : 32 - set.shift;
  if (set.slots != nullptr && set.live * 2 >= set.limit) ++bits;
  RECORD_SET bigger{};
  bigger.slots = static_cast<RECORD*>(new_table(sizeof(RECORD) << bits));
  bigger.shift = 32 - bits;
  bigger.mask = (1u << bits) - 1;
  bigger.live = set.live;
  bigger.used = set.live;
  bigger.limit = (1u << bits) / kMaxLoadDivisor;
  for (uint32_t i = 0; set.slots != nullptr && i <= set.mask; ++i) {
    uintptr_t key = set.slots[i].key;
    if (key == 0 || (key & kReleased) != 0) continue;
    uint32_t j = home_slot(bigger, key);
    while (bigger.slots[j].key != 0) j = (j + 1) & bigger.mask;
    bigger.slots[j] = set.slots[i];
  }
  std::free(set.slots);
  set = bigger;
}

// Records a block; false if the address is recorded already. A block's
// address occurs at most once in the table, live or marked: the probe runs
// until it meets that address or a free slot. malloc hands out the block
// released last first, so the probe usually meets the mark that the release
// just left, on the line it just touched, and revives it.
__attribute__((always_inline)) inline bool insert_record(RECORD_SET& set, void* block,
                                                         uint32_t place) {
  if (__builtin_expect(set.used >= set.limit, 0)) rebuild(set);
  uintptr_t key = reinterpret_cast<uintptr_t>(block);
  uint32_t i = home_slot(set, key);
  RECORD* reusable = nullptr;  // the first mark on the way
  for (;; i = (i + 1) & set.mask) {
    uintptr_t other = set.slots[i].key;
    if (other == (key | kReleased)) {
      set.slots[i] = RECORD{key, place};
      ++set.live;
      return true;
    }
    if (other == key) return false;
    if (other == 0) break;
    if (reusable == nullptr && (other & kReleased) != 0) reusable = &set.slots[i];
  }
  if (reusable == nullptr) {
    reusable = &set.slots[i];
    ++set.used;
  }
  *reusable = RECORD{key, place};
  ++set.live;
  return true;
}

// Drops the record of a block; false if there is none (never recorded, or
// released already: its slot then holds the mark). The slot keeps the
// address with the mark bit set instead of being emptied, so a release
// moves no other records, and the allocation that follows finds the slot.
__attribute__((always_inline)) inline bool erase_record(RECORD_SET& set, const void* block) {
  uintptr_t key = reinterpret_cast<uintptr_t>(block);
  // A null or misaligned address has no record; the null key would
  // otherwise match the first free slot, an odd one a mark.
  if (__builtin_expect((key & kReleased) != 0 || key == 0 || set.slots == nullptr, 0)) return false;
  for (uint32_t i = home_slot(set, key);; i = (i + 1) & set.mask) {
    uintptr_t other = set.slots[i].key;
    if (other == key) {
      set.slots[i].key = key | kReleased;
      --set.live;
      return true;
    }
    if (other == 0 || other == (key | kReleased)) return false;
  }
}

// Records of the record set and of the pool together.
std::vector<STAT_INFO> records_by_address(const RECORD_SET& set) {
  std::vector<POOL_RECORD> found;
  found.reserve(set.live + pool_live());
  for (uint32_t i = 0; set.slots != nullptr && i <= set.mask; ++i) {
    const RECORD& r = set.slots[i];
    if (r.key != 0 && (r.key & kReleased) == 0)
      found.push_back(POOL_RECORD{reinterpret_cast<void*>(r.key), r.place});
  }
  pool_records(found);
  std::vector<STAT_INFO> records;
  records.reserve(found.size());
  for (const POOL_RECORD& r : found) {
    const PLACE& place = g_places.places[r.place];
    records.push_back(STAT_INFO{r.block, place.size, place.file, place.line, place.caller});
  }
  std::sort(records.begin(), records.end(), [](const STAT_INFO& a, const STAT_INFO& b) {
    return reinterpret_cast<uintptr_t>(a.block) < reinterpret_cast<uintptr_t>(b.block);
  });
  return records;
}

// Starts fetching the cache line at `address`. Spelled out because the
// 32-bit target's baseline (i686) has no prefetch instruction, so the
// builtin compiles to nothing; every processor that runs these programs has
// SSE's prefetcht0. A prefetch never faults, whatever the address.
inline void prefetch(const void* address) {
#if defined(__i386__) || defined(__x86_64__)
  __asm__ volatile("prefetcht0 (%0)" : : "r"(address));
#else
  __builtin_prefetch(address);
#endif
}

__attribute__((noinline, cold, noreturn)) void out_of_memory_at(uint32_t place) {
  const PLACE& at = g_places.places[place];
  out_of_memory(at.file, at.line);
}

// The whole of a tracked allocation and release, inlined into the entry
// points of generated code so that each costs one call. Small blocks come
// from the pool, whose slots are their own records; the rest from malloc,
// recorded in the record set.
__attribute__((always_inline)) inline void* track_alloc_at(__kesl_int size, uint32_t place) {
  void* block = pool_alloc(size, place);
  if (__builtin_expect(block != nullptr, 1)) return block;
  block = std::malloc(static_cast<size_t>(size));
  // The runtime needs a valid block; running out of memory ends the program
  // with a report at the allocating place instead of a crash further on.
  if (__builtin_expect(block == nullptr, 0)) out_of_memory_at(place);
  if (__builtin_expect(!insert_record(g_records, block, place), 0)) internal_error(KESL_HERE);
  return block;
}

__attribute__((always_inline)) inline void* track_alloc(__kesl_int size, const char* file,
                                                        __kesl_int line) {
  return track_alloc_at(size, place_number(g_places, file, line, size));
}

// The place of an allocation at a call site of generated code: remembered
// in the site after the first lookup.
__attribute__((always_inline)) inline uint32_t site_place(__kesl_alloc_site_t* site,
                                                          __kesl_int size) {
  if (__builtin_expect(site->place != 0 && site->size == size, 1)) return site->place - 1;
  uint32_t number = place_number(g_places, site->file, site->line, size);
  site->size = size;
  site->place = number + 1;
  return number;
}

__attribute__((always_inline)) inline void track_free(void* block) {
  switch (pool_free(block)) {
    case POOL_RELEASE::kReleased: return;
    case POOL_RELEASE::kRefused: internal_error(KESL_HERE);
    case POOL_RELEASE::kNotPooled: break;
  }
  // free reads the chunk header just below the block and writes into the
  // block; fetch that line now so its miss overlaps the record lookup's.
  prefetch(static_cast<char*>(block) - sizeof(size_t));
  // A double release or a pointer the allocator never returned.
  if (__builtin_expect(!erase_record(g_records, block), 0)) internal_error(KESL_HERE);
  std::free(block);
}

}  // namespace

void* stat_alloc(__kesl_int size, const char* file, __kesl_int line) {
  return track_alloc(size, file, line);
}

void* stat_alloc_for(__kesl_int size, const char* file, __kesl_int line, const void* caller) {
  return track_alloc_at(size, place_number(g_places, file, line, size, caller));
}

void* stat_alloc_at(__kesl_int size, __kesl_alloc_site_t* site) {
  return track_alloc_at(size, site_place(site, size));
}

void stat_free(void* block) { track_free(block); }

void report_leaks() {
  if (g_records.live + pool_live() == 0) return;
  std::printf("\n--------------------------\nMemory leaks found!\n");
  __kesl_int total = 0;
  std::vector<STAT_INFO> records = records_by_address(g_records);
  for (const STAT_INFO& record : records) {
    // A subscription node has no count word: it shows the holds it has.
    __kesl_int count = is_subscription_node(record)
                           ? subscription_holds(record.block)
                           : static_cast<const __kesl_int*>(record.block)[kCountWord];
    std::printf("0x%08x size=%d refs=%d\t%s(%d)\n",
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(record.block)), record.size,
                count, record.file, record.line);
    total += record.size;
  }
  std::printf("Total: %d\n", total);
  report_leak_summary(records);
}

}  // namespace kesl

// ---------------------------------------------------------------------------
// Allocation entry points of generated code.
// ---------------------------------------------------------------------------

extern "C" __kesl_int*(__kesl_alloc)(__kesl_int size, void** type_info, const char* file,
                                     __kesl_int line) {
  auto* block = static_cast<__kesl_int*>(kesl::track_alloc(8 + size, file, line));
  block[kesl::kCountWord] = 1;
  block[kesl::kTypeInfoWord] = static_cast<__kesl_int>(reinterpret_cast<uintptr_t>(type_info));
  return block;
}

extern "C" __kesl_int*(__kesl_alloc_array)(__kesl_int count, __kesl_int element_size,
                                           void** type_info, const char* file, __kesl_int line) {
  auto* block = static_cast<__kesl_int*>(kesl::track_alloc(12 + count * element_size, file, line));
  block[kesl::kCountWord] = 1;
  block[kesl::kTypeInfoWord] = static_cast<__kesl_int>(reinterpret_cast<uintptr_t>(type_info));
  block[kesl::kLengthWord] = count;
  return block;
}

extern "C" __kesl_int* __kesl_alloc_at(__kesl_int size, void** type_info,
                                       __kesl_alloc_site_t* site) {
  auto* block =
      static_cast<__kesl_int*>(kesl::track_alloc_at(8 + size, kesl::site_place(site, 8 + size)));
  block[kesl::kCountWord] = 1;
  block[kesl::kTypeInfoWord] = static_cast<__kesl_int>(reinterpret_cast<uintptr_t>(type_info));
  return block;
}

extern "C" __kesl_int* __kesl_alloc_array_at(__kesl_int count, __kesl_int element_size,
                                             void** type_info, __kesl_alloc_site_t* site) {
  __kesl_int size = 12 + count * element_size;
  auto* block = static_cast<__kesl_int*>(kesl::track_alloc_at(size, kesl::site_place(site, size)));
  block[kesl::kCountWord] = 1;
  block[kesl::kTypeInfoWord] = static_cast<__kesl_int>(reinterpret_cast<uintptr_t>(type_info));
  block[kesl::kLengthWord] = count;
  return block;
}

// The place is accepted for symmetry with the allocations; a release needs
// only the block.
extern "C" void(__kesl_free)(__kesl_int* block, const char*, __kesl_int) {
  kesl::track_free(block);
}

// ---------------------------------------------------------------------------
// Destruction.
//
// A destructor releases what its block holds, and a count that reaches 0
// there destroys that block in turn, so releasing the head of a chain
// (a linked list of autos) nests one destruction per link. Up to
// kDeepestRelease nested destructions run at once, in the order the
// releases happen; a block reaching 0 deeper than that waits in the release
// queue, and the outermost destruction, once its own block is freed, drains
// the queue. The stack stays bounded whatever the length of the chain, and
// chains shorter than the limit are destroyed exactly as by plain recursion.
// ---------------------------------------------------------------------------

namespace kesl {
namespace {

constexpr uint32_t kDeepestRelease = 1024;

struct WAITING_BLOCK {
  __kesl_int* block;
  void* ptr;
};

// Blocks waiting to be destroyed, last in first out; their number and the
// destructions running are __kesl_release_state, which the header's inline
// destruction keeps too. Plain data, never freed, for the reasons given for
// the record set.
WAITING_BLOCK* g_waiting;
uint32_t g_waiting_capacity;
static_assert(kDeepestRelease == __KESL_DEEPEST_RELEASE, "the header's inline destruction agrees");

__attribute__((noinline)) void wait_for_destruction(__kesl_int* block, void* ptr) {
  if (__kesl_release_state.waiting == g_waiting_capacity) {
    g_waiting_capacity = g_waiting_capacity == 0 ? 64 : 2 * g_waiting_capacity;
    g_waiting = static_cast<WAITING_BLOCK*>(
        std::realloc(g_waiting, sizeof(WAITING_BLOCK) * g_waiting_capacity));
    if (g_waiting == nullptr) out_of_memory(KESL_HERE);
  }
  g_waiting[__kesl_release_state.waiting++] = WAITING_BLOCK{block, ptr};
}

// The destructor gets the address of a copy of the pair: the caller's pair
// stays out of memory.
inline void destroy_now(__kesl_int* block, void* ptr) {
  __kesl_ref_t pair{block, ptr};
  void** record = reinterpret_cast<void**>(block[kTypeInfoWord]);
  ++__kesl_release_state.depth;
  reinterpret_cast<__kesl_destructor_t>(record[kRecordDestructorSlot])(&pair);
  track_free(block);
  --__kesl_release_state.depth;
}

__attribute__((noinline)) void drain_waiting() {
  while (__kesl_release_state.waiting != 0) {
    WAITING_BLOCK next = g_waiting[--__kesl_release_state.waiting];
    destroy_now(next.block, next.ptr);
  }
}

}  // namespace
}  // namespace kesl

extern "C" {
__kesl_release_state_t __kesl_release_state;
}

extern "C" void __kesl_drain_releases(void) { kesl::drain_waiting(); }

extern "C" void __kesl_destroy(__kesl_int* block, void* ptr) {
  using namespace kesl;
  if (__builtin_expect(__kesl_release_state.depth >= kDeepestRelease, 0)) {
    wait_for_destruction(block, ptr);
    return;
  }
  destroy_now(block, ptr);
  if (__builtin_expect(__kesl_release_state.depth == 0 && __kesl_release_state.waiting != 0, 0))
    drain_waiting();
}

// ---------------------------------------------------------------------------
// Post layers.
//
// A layer is a FIFO of pending deliveries; `send` and sub-automaton runs open
// one and close it, and closing drains it. Layers are never removed: a closed
// layer stays empty and is reused, so steady-state sends and posts allocate
// nothing. Generated code opens and closes layers inline through
// __kesl_post_layers (kesl_runtime.h), which the functions below keep
// current: the depth, the number of layers and their queues.
//
// Each layer's queue is a ring buffer of entries that grows by doubling when
// a post finds it full and is never shrunk, so a post is a store into memory
// that the previous posts of the layer already used. A ring may move when it
// grows, and the layer table when a new depth is reached, both possibly
// during a delivery of this very layer; so the drain takes each entry out of
// the ring before delivering it - the event into __kesl_cur_event, the
// target pair into a local that stays in place while handlers post into the
// same queue or open further layers: the procedure gets that local's address.
// ---------------------------------------------------------------------------

namespace kesl {
namespace {

// The layout is the header's, so that posts inlined into generated code and
// the functions here agree.
using PENDING_EVENT = __kesl_pending_event_t;
using POST_QUEUE = __kesl_post_queue_t;

// __kesl_post_layers.queues[d] is the layer at depth d, from d = -1: the
// table's storage starts one queue before `queues`, with the queue that
// depth -1 designates, kNoLayer, which the inline post finds full and the
// inline close finds not empty. Before the first layer, `queues` points just
// past a static kNoLayer. Plain data that is never freed, for the reasons
// given for the record set.
constexpr POST_QUEUE kNoLayer{nullptr, 0, 1, 1};
__kesl_int g_layer_capacity;
POST_QUEUE g_no_layer_yet[1] = {kNoLayer};

constexpr uint32_t kFirstRingCapacity = 16;

// Reached once per new depth only.
__attribute__((noinline)) void append_layer() {
  __kesl_int count = __kesl_post_layers.count;
  if (count == g_layer_capacity) {
    __kesl_int capacity = count == 0 ? 8 : 2 * count;
    POST_QUEUE* storage = count == 0 ? nullptr : __kesl_post_layers.queues - 1;
    storage = static_cast<POST_QUEUE*>(std::realloc(storage, sizeof(POST_QUEUE) * (capacity + 1)));
    if (storage == nullptr) out_of_memory(KESL_HERE);
    storage[0] = kNoLayer;
    __kesl_post_layers.queues = storage + 1;
    g_layer_capacity = capacity;
  }
  __kesl_post_layers.queues[count] = POST_QUEUE{nullptr, 0, 0, 0};
  __kesl_post_layers.count = count + 1;
}

// Doubles a full ring, unwrapping its entries to the start of the new one.
__attribute__((noinline)) void grow_ring(POST_QUEUE& queue, uint32_t length) {
  uint32_t capacity = queue.capacity == 0 ? kFirstRingCapacity : 2 * queue.capacity;
  auto* ring = static_cast<PENDING_EVENT*>(std::malloc(sizeof(PENDING_EVENT) * capacity));
  if (ring == nullptr) out_of_memory(KESL_HERE);
  for (uint32_t i = 0; i < length; ++i)
    ring[i] = queue.ring[(queue.head + i) & (queue.capacity - 1)];
  std::free(queue.ring);
  queue = POST_QUEUE{ring, 0, capacity, length};
}

// A post with no layer open: made by an automaton body that was run directly
// (`a.auto()` from main) rather than delivered. The report keeps its text and
// place; standard error says what happened and where the post was made.
__attribute__((noinline, cold, noreturn)) void post_outside_delivery(__kesl_ref_t event,
                                                                     __kesl_ref_t target,
                                                                     const char* file,
                                                                     __kesl_int line) {
  auto name_of = [](const __kesl_ref_t& pair) -> std::string {
    if (pair.ref == nullptr) return "";
    auto** record = reinterpret_cast<void**>(pair.ref[kTypeInfoWord]);
    return record == nullptr || record[0] == nullptr ? "" : static_cast<const char*>(record[0]);
  };
  std::string detail = "post";
  if (!name_of(event).empty()) detail += " of event " + name_of(event);
  if (!name_of(target).empty()) detail += " to automaton " + name_of(target);
  detail += " outside any delivery: a body run directly, not by send or post, cannot post";
  fail_with_detail("Internall error", file, line, detail.c_str(), true);
}

void clear_current_event() {
  __kesl_cur_event.ref = nullptr;
  __kesl_cur_event.ptr = nullptr;
}

void drain(int layer) {
  // The depth still designates this layer, so posts made by handlers land
  // in this queue and are delivered by this loop, in posting order. The
  // queue is looked up afresh for every entry: a handler may have moved
  // the ring or the table of layers. One note serves every delivery of the
  // drain: only its event changes from one to the next.
  __kesl_ref_t target{};
  DELIVERY_NOTE note(DELIVERY::kPost, __kesl_cur_event, target);
  while (__kesl_post_layers.queues[layer].length != 0) {
    POST_QUEUE& queue = __kesl_post_layers.queues[layer];
    const PENDING_EVENT& entry = queue.ring[queue.head];
    __kesl_cur_event = entry.event;  // the entry's count passes to the global
    target = entry.target;
    __kesl_auto_proc_t procedure = entry.proc;
    queue.head = (queue.head + 1) & (queue.capacity - 1);
    --queue.length;
    note.delivering(__kesl_cur_event);
    procedure(&target);
    release(__kesl_cur_event);  // nothing left if the handler took it over
    clear_current_event();
    release(target);
  }
}

}  // namespace
}  // namespace kesl

extern "C" {

__kesl_ref_t __kesl_cur_event;
__kesl_post_layers_t __kesl_post_layers = {-1, 0, kesl::g_no_layer_yet + 1};

void(__kesl_add_post_layer)(void) {
  if (++__kesl_post_layers.depth == __kesl_post_layers.count) kesl::append_layer();
}

void(__kesl_remove_post_layer)(void) {
  __kesl_int depth = __kesl_post_layers.depth;
  if (depth < 0) kesl::internal_error(KESL_HERE);
  if (__kesl_post_layers.queues[depth].length != 0) kesl::drain(depth);
  --__kesl_post_layers.depth;
}

void(__kesl_post_event)(__kesl_ref_t event, __kesl_ref_t target, __kesl_auto_proc_t procedure) {
  using namespace kesl;
  __kesl_int depth = __kesl_post_layers.depth;
  if (__builtin_expect(depth < 0, 0)) post_outside_delivery(event, target, KESL_HERE);
  POST_QUEUE& queue = __kesl_post_layers.queues[depth];
  uint32_t length = queue.length;
  if (__builtin_expect(length == queue.capacity, 0)) grow_ring(queue, length);
  queue.ring[(queue.head + length) & (queue.capacity - 1)] =
      PENDING_EVENT{event, target, procedure};
  queue.length = length + 1;
}

}  // extern "C"

// ---------------------------------------------------------------------------
// Out lists.
//
// A list is a chain of 21-byte nodes; it owns one count of each target and
// owns its nodes. The index (kesl_runtime_out_index.cpp) finds a target's
// node, its predecessor and the list's last node, so that subscribing and
// unsubscribing take constant time whatever the length of the list. An out call must survive whatever a subscriber does
// during its call, including unsubscribing itself and its successor.
// The in-call counter therefore counts every hold on a node: an out call
// holds every node the list has when it starts, until it has passed it
// (the subscribers it delivers to). A node that is
// unsubscribed while held is unlinked at once but only marked removed; it is
// freed by whoever drops the last hold. While it waits it holds its frozen
// successor, so following `next` from any node still held never reaches a
// freed node.
// ---------------------------------------------------------------------------

#pragma pack(push, 1)
namespace kesl {
struct OUT_NODE {
  __kesl_ref_t target;  // first, so the node's address is the target pair's
  __kesl_auto_proc_t procedure;
  __kesl_int in_call;  // holds by running out calls
  uint8_t flags;       // kSynchronous, kRemoved
  OUT_NODE* next;
};
static_assert(sizeof(OUT_NODE) == 21, "a subscription node is 21 bytes, as leak reports show");

// For the leak summary. Nodes are the only blocks this file allocates.
bool is_subscription_node(const STAT_INFO& record) {
  return record.size == sizeof(OUT_NODE) && std::strcmp(record.file, __FILE__) == 0;
}

// One hold by the list that owns the node, and one by each out call walking it.
__kesl_int subscription_holds(const void* node) {
  return 1 + static_cast<const OUT_NODE*>(node)->in_call;
}

SUBSCRIPTION_LINKS subscription_links(const void* node) {
  const auto* n = static_cast<const OUT_NODE*>(node);
  return SUBSCRIPTION_LINKS{n->target.ref, n->next};
}
}  // namespace kesl
#pragma pack(pop)

namespace kesl {
namespace {

constexpr uint8_t kSynchronous = 1;  // call at once; otherwise queue a post
constexpr uint8_t kRemoved = 2;      // unlinked while held; never delivered

void hold(OUT_NODE* node) { ++node->in_call; }

// Drops one hold; a removed node whose last hold goes is freed, and so drops
// the hold it kept on its successor.
void drop(OUT_NODE* node) {
  while (node != nullptr && --node->in_call == 0 && (node->flags & kRemoved) != 0) {
    OUT_NODE* successor = node->next;
    stat_free(node);
    node = successor;
  }
}

// Called for a node already unlinked from its list.
void discard(OUT_NODE* node) {
  __kesl_ref_t target = node->target;
  node->flags |= kRemoved;
  if (node->in_call == 0)
    stat_free(node);
  else if (node->next != nullptr)
    hold(node->next);
  release(target);  // the list's count of the subscriber
}

void deliver(OUT_NODE* node, __kesl_ref_t event) {
  if ((node->flags & kSynchronous) == 0) {
    retain(event);
    retain(node->target);
    __kesl_post_event(event, node->target, node->procedure);
    return;
  }
  // An event the running automaton did not take over still holds a count
  // in the global; release it rather than overwrite it.
  release(__kesl_cur_event);
  __kesl_cur_event = event;
  retain(event);
  __kesl_ref_t target = node->target;
  retain(target);  // the subscriber lives through its call even if it unsubscribes
  DELIVERY_NOTE note(DELIVERY::kOutCall, event, target);
  node->procedure(&node->target);
  release(target);
  release(__kesl_cur_event);
  clear_current_event();
}

}  // namespace
}  // namespace kesl

extern "C" {

// An out call delivers to the subscribers the list holds when the call starts, in their
// order, skipping each one unsubscribed before its turn; a subscription made during the
// call is reached by the next call, not this one, whatever the subscribers do to the list
// (unsubscribing themselves included). So the call holds every node it starts with.
void __kesl_out_call(void* head, __kesl_ref_t event) {
  using namespace kesl;
  constexpr int kInlineNodes = 16;
  OUT_NODE* inline_nodes[kInlineNodes];
  std::vector<OUT_NODE*> more_nodes;
  int count = 0;
  for (auto* n = static_cast<OUT_NODE*>(head); n != nullptr; n = n->next) ++count;
  OUT_NODE** nodes = inline_nodes;
  if (count > kInlineNodes) {
    more_nodes.resize(static_cast<size_t>(count));
    nodes = more_nodes.data();
  }
  int k = 0;
  for (auto* n = static_cast<OUT_NODE*>(head); n != nullptr; n = n->next) {
    hold(n);
    nodes[k++] = n;
  }
  for (k = 0; k < count; ++k) {
    if ((nodes[k]->flags & kRemoved) == 0) deliver(nodes[k], event);
    drop(nodes[k]);
  }
  release(event);
}

// One subscription per target: a target found in the index keeps its first
// procedure and mode. A new one is linked after the list's last node.
void __kesl_add_out_list(void** list, __kesl_ref_t target, __kesl_auto_proc_t procedure,
                         __kesl_int queued) {
  using namespace kesl;
  if (out_index_find(list, target.ref).node != nullptr) {
    release(target);
    return;
  }
  // The node's place keeps the subscribing call's address for the leak summary.
  auto* node = static_cast<OUT_NODE*>(
      stat_alloc_for(sizeof(OUT_NODE), KESL_HERE, __builtin_return_address(0)));
  *node = OUT_NODE{target, procedure, 0, queued == 0 ? kSynchronous : uint8_t{0}, nullptr};
  OUT_NODE* last = out_index_last(list);
  if (last == nullptr)
    *reinterpret_cast<OUT_NODE**>(list) = node;
  else
    last->next = node;
  out_index_set(list, target.ref, OUT_LINK{node, last});
  out_index_set_last(list, node);
}

// The index is brought up to date before the node is discarded: releasing
// the subscriber may run code that changes the same list.
void __kesl_remove_out_list(void** list, __kesl_ref_t target) {
  using namespace kesl;
  OUT_LINK link = out_index_find(list, target.ref);
  if (OUT_NODE* node = link.node) {
    OUT_NODE* next = node->next;
    if (link.previous == nullptr)
      *reinterpret_cast<OUT_NODE**>(list) = next;
    else
      link.previous->next = next;
    if (next == nullptr)
      out_index_set_last(list, link.previous);
    else
      out_index_set(list, next->target.ref, OUT_LINK{next, link.previous});
    out_index_erase(list, target.ref);
    discard(node);
  }
  release(target);
}

// The whole list leaves the index before any node is discarded, for the
// same reason.
void __kesl_release_out_list(void** list) {
  using namespace kesl;
  auto* node = static_cast<OUT_NODE*>(*list);
  *list = nullptr;
  for (OUT_NODE* at = node; at != nullptr; at = at->next) out_index_erase(list, at->target.ref);
  out_index_set_last(list, nullptr);
  while (node != nullptr) {
    OUT_NODE* next = node->next;
    discard(node);
    node = next;
  }
}

}  // extern "C"
