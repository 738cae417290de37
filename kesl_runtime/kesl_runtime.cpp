// kesl_runtime.cpp - tracked memory with its leak report, and event delivery
// (post layers, the drain, out lists and the out call).
//
// Single-threaded by design: the record set, the layers and the out lists
// are plain memory without locks, like the rest of a kesl program.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <vector>

#pragma pack(push)
#include "kesl_runtime.hpp"
#pragma pack(pop)

namespace kesl {
namespace {

// ---------------------------------------------------------------------------
// The record set: one STAT_INFO per live block, keyed by address.
//
// Open addressing with linear probing and backward-shift erasure, so insert,
// lookup and erase cost O(1) whatever the number of live blocks; the order by
// address is only needed by the leak report, which sorts a copy. The keys
// are probed in an array of their own, four bytes a slot, so that probing
// touches as little memory as possible; the rest of each record sits in a
// parallel array that only insertion, moves and the report touch.
//
// The set is plain zero-initialised data without a destructor on purpose: it
// must outlive every static destructor (the leak report runs after main, and
// after an assertion the process ends through exit), and it keeps the blocks
// it records reachable for leak checkers.
// ---------------------------------------------------------------------------

// Smallest table. The table doubles before it is more than a quarter full,
// so that almost every probe ends at its home slot: with a quarter load and
// the keys apart from the places, the benchmark measured an allocation and
// release at 1k live blocks about 35% faster than with whole records in a
// half-full table.
constexpr uint32_t kMinSlotBits = 10;
constexpr uint32_t kMaxLoadDivisor = 4;

struct PLACE {
    __kesl_int size;
    const char* file;
    __kesl_int line;
};

struct RECORD_SET {
    void** keys;     // block addresses; null marks a free slot
    PLACE* places;   // places[i] belongs to keys[i]
    uint32_t shift;  // 32 - log2(capacity): the hash keeps the top bits
    uint32_t mask;   // capacity - 1
    uint32_t count;  // occupied slots
};

RECORD_SET g_records;

uint32_t capacity(const RECORD_SET& set) { return set.keys == nullptr ? 0 : set.mask + 1; }

uint32_t home_slot(const RECORD_SET& set, const void* block) {
    // Blocks are at least 8-byte aligned; Fibonacci hashing spreads the
    // remaining bits into the top bits.
    uint32_t key = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block)) >> 3;
    return (key * 2654435769u) >> set.shift;
}

// Index of the record for `block`, or of the free slot where it would go.
uint32_t find_slot(const RECORD_SET& set, const void* block) {
    uint32_t i = home_slot(set, block);
    while (set.keys[i] != nullptr && set.keys[i] != block)
        i = (i + 1) & set.mask;
    return i;
}

void grow(RECORD_SET& set) {
    uint32_t bits = set.keys == nullptr ? kMinSlotBits : 33 - set.shift;
    RECORD_SET bigger{};
    bigger.keys = static_cast<void**>(std::calloc(size_t{1} << bits, sizeof(void*)));
    bigger.places = static_cast<PLACE*>(std::malloc((size_t{1} << bits) * sizeof(PLACE)));
    if (bigger.keys == nullptr || bigger.places == nullptr)
        internal_error(KESL_HERE);
    bigger.shift = 32 - bits;
    bigger.mask = (1u << bits) - 1;
    bigger.count = set.count;
    for (uint32_t i = 0; i < capacity(set); ++i) {
        if (set.keys[i] != nullptr) {
            uint32_t j = find_slot(bigger, set.keys[i]);
            bigger.keys[j] = set.keys[i];
            bigger.places[j] = set.places[i];
        }
    }
    std::free(set.keys);
    std::free(set.places);
    set = bigger;
}

bool insert_record(RECORD_SET& set, void* block, const PLACE& place) {
    if ((set.count + 1) * kMaxLoadDivisor > capacity(set))
        grow(set);
    uint32_t i = find_slot(set, block);
    if (set.keys[i] != nullptr)
        return false;
    set.keys[i] = block;
    set.places[i] = place;
    ++set.count;
    return true;
}

// Is home slot `home` outside the cyclic range (hole, j]? Then the record at
// j may move back into the hole without becoming unreachable.
bool may_fill_hole(uint32_t home, uint32_t hole, uint32_t j) {
    if (hole < j)
        return home <= hole || home > j;
    return home <= hole && home > j;
}

bool erase_record(RECORD_SET& set, const void* block) {
    if (set.keys == nullptr)
        return false;
    uint32_t hole = find_slot(set, block);
    if (set.keys[hole] == nullptr)
        return false;
    // malloc tends to hand the address it just took back out next, and its
    // record then lands here again: start fetching that place for writing.
    __builtin_prefetch(&set.places[hole], 1);
    // Backward shift: pull later records of the probe run into the hole so
    // that no tombstones accumulate and every lookup stays a short run.
    for (uint32_t j = (hole + 1) & set.mask; set.keys[j] != nullptr; j = (j + 1) & set.mask) {
        if (may_fill_hole(home_slot(set, set.keys[j]), hole, j)) {
            set.keys[hole] = set.keys[j];
            set.places[hole] = set.places[j];
            hole = j;
        }
    }
    set.keys[hole] = nullptr;
    --set.count;
    return true;
}

std::vector<STAT_INFO> records_by_address(const RECORD_SET& set) {
    std::vector<STAT_INFO> records;
    records.reserve(set.count);
    for (uint32_t i = 0; i < capacity(set); ++i) {
        if (set.keys[i] != nullptr)
            records.push_back(STAT_INFO{set.keys[i], set.places[i].size, set.places[i].file, set.places[i].line});
    }
    std::sort(records.begin(), records.end(), [](const STAT_INFO& a, const STAT_INFO& b) {
        return reinterpret_cast<uintptr_t>(a.block) < reinterpret_cast<uintptr_t>(b.block);
    });
    return records;
}

}  // namespace

void* stat_alloc(__kesl_int size, const char* file, __kesl_int line) {
    void* block = std::malloc(static_cast<size_t>(size));
    // The runtime needs a valid block; running out of memory ends the program
    // with a report instead of a crash further on.
    if (block == nullptr || !insert_record(g_records, block, PLACE{size, file, line}))
        internal_error(KESL_HERE);
    return block;
}

void stat_free(void* block) {
    // A double release or a pointer the allocator never returned.
    if (!erase_record(g_records, block))
        internal_error(KESL_HERE);
    std::free(block);
}

void report_leaks() {
    if (g_records.count == 0)
        return;
    std::printf("\n--------------------------\nMemory leaks found!\n");
    __kesl_int total = 0;
    for (const STAT_INFO& record : records_by_address(g_records)) {
        std::printf("0x%08x size=%d refs=%d\t%s(%d)\n",
                    static_cast<unsigned>(reinterpret_cast<uintptr_t>(record.block)), record.size,
                    static_cast<const __kesl_int*>(record.block)[kCountWord], record.file, record.line);
        total += record.size;
    }
    std::printf("Total: %d\n", total);
}

}  // namespace kesl

// ---------------------------------------------------------------------------
// Allocation entry points of generated code.
// ---------------------------------------------------------------------------

extern "C" __kesl_int* (__kesl_alloc)(__kesl_int size, void** type_info, const char* file, __kesl_int line) {
    auto* block = static_cast<__kesl_int*>(kesl::stat_alloc(8 + size, file, line));
    block[kesl::kCountWord] = 1;
    block[kesl::kTypeInfoWord] = static_cast<__kesl_int>(reinterpret_cast<uintptr_t>(type_info));
    return block;
}

extern "C" __kesl_int* (__kesl_alloc_array)(__kesl_int count, __kesl_int element_size, void** type_info,
                                            const char* file, __kesl_int line) {
    auto* block = static_cast<__kesl_int*>(kesl::stat_alloc(12 + count * element_size, file, line));
    block[kesl::kCountWord] = 1;
    block[kesl::kTypeInfoWord] = static_cast<__kesl_int>(reinterpret_cast<uintptr_t>(type_info));
    block[kesl::kLengthWord] = count;
    return block;
}

// The place is accepted for symmetry with the allocations; a release needs
// only the block.
extern "C" void (__kesl_free)(__kesl_int* block, const char*, __kesl_int) { kesl::stat_free(block); }

// ---------------------------------------------------------------------------
// Post layers.
//
// A layer is a FIFO of pending deliveries; `send` and sub-automaton runs open
// one and close it, and closing drains it. Layers are never removed: a closed
// layer stays empty and is reused, so steady-state sends and posts allocate
// no layer storage. The queues live in a std::deque, whose push_back keeps
// references to existing elements valid: the queue being drained and the
// entry being delivered stay where they are while handlers open further
// layers or post into the same queue. Generated code opens and closes
// layers inline through __kesl_post_layers (kesl_runtime.h), which the
// functions below keep current: the depth, the number of layers and the
// number of deliveries queued in each.
// ---------------------------------------------------------------------------

#pragma pack(push, 1)
namespace kesl {
struct PENDING_EVENT {
    __kesl_ref_t event;   // owns one count
    __kesl_ref_t target;  // owns one count
    __kesl_auto_proc_t procedure;
};
}  // namespace kesl
#pragma pack(pop)

namespace kesl {
namespace {

using POST_QUEUE = std::deque<PENDING_EVENT>;

std::deque<POST_QUEUE> g_layer_queues;  // owns the layers, addresses stable
std::vector<POST_QUEUE*> g_layers;      // g_layers[d]: the layer at depth d
std::vector<__kesl_int> g_queued;       // g_queued[d] == g_layers[d]->size()

// Reached once per new depth only.
__attribute__((noinline)) void append_layer() {
    g_layers.push_back(&g_layer_queues.emplace_back());
    g_queued.push_back(0);
    __kesl_post_layers.count = static_cast<__kesl_int>(g_layers.size());
    __kesl_post_layers.queued = g_queued.data();
}

void clear_current_event() {
    __kesl_cur_event.ref = nullptr;
    __kesl_cur_event.ptr = nullptr;
}

void drain(int layer) {
    // The depth still designates this layer, so posts made by handlers land
    // in this queue and are delivered by this loop, in posting order. Only
    // this layer's own close reads its count, so the count is settled once
    // at the end; the count array may have moved by then (new layers).
    POST_QUEUE& queue = *g_layers[layer];
    while (!queue.empty()) {
        PENDING_EVENT& entry = queue.front();
        __kesl_cur_event = entry.event;  // the entry's count passes to the global
        entry.procedure(&entry.target);
        release(__kesl_cur_event);  // nothing left if the handler took it over
        clear_current_event();
        release(entry.target);
        queue.pop_front();
    }
    __kesl_post_layers.queued[layer] = 0;
}

}  // namespace
}  // namespace kesl

extern "C" {

__kesl_ref_t __kesl_cur_event;
__kesl_post_layers_t __kesl_post_layers = {-1, 0, nullptr};

void (__kesl_add_post_layer)(void) {
    if (++__kesl_post_layers.depth == __kesl_post_layers.count)
        kesl::append_layer();
}

void (__kesl_remove_post_layer)(void) {
    __kesl_int depth = __kesl_post_layers.depth;
    if (depth < 0)
        kesl::internal_error(KESL_HERE);
    if (__kesl_post_layers.queued[depth] != 0)
        kesl::drain(depth);
    --__kesl_post_layers.depth;
}

void __kesl_post_event(__kesl_ref_t event, __kesl_ref_t target, __kesl_auto_proc_t procedure) {
    using namespace kesl;
    __kesl_int depth = __kesl_post_layers.depth;
    if (depth < 0)
        __kesl_assert_failed("Internall error", KESL_HERE);
    g_layers[depth]->push_back(PENDING_EVENT{event, target, procedure});
    ++__kesl_post_layers.queued[depth];
}

}  // extern "C"

// ---------------------------------------------------------------------------
// Out lists.
//
// A list is a chain of 21-byte nodes; it owns one count of each target and
// owns its nodes. The walk of an out call must survive whatever a subscriber
// does during its call, including unsubscribing itself and its successor.
// The in-call counter therefore counts every hold on a node: the walk holds
// the node it is at and, before leaving it, the next one. A node that is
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
    node->procedure(&node->target);
    release(target);
    release(__kesl_cur_event);
    clear_current_event();
}

}  // namespace
}  // namespace kesl

extern "C" {

void __kesl_out_call(void* head, __kesl_ref_t event) {
    using namespace kesl;
    auto* node = static_cast<OUT_NODE*>(head);
    if (node != nullptr)
        hold(node);
    while (node != nullptr) {
        if ((node->flags & kRemoved) == 0)
            deliver(node, event);
        OUT_NODE* next = node->next;
        if (next != nullptr)
            hold(next);
        drop(node);
        node = next;
    }
    release(event);
}

void __kesl_add_out_list(void** list, __kesl_ref_t target, __kesl_auto_proc_t procedure, __kesl_int queued) {
    using namespace kesl;
    auto** link = reinterpret_cast<OUT_NODE**>(list);
    for (; *link != nullptr; link = &(*link)->next) {
        // One subscription per target: the first procedure and mode stay.
        if ((*link)->target.ref == target.ref) {
            release(target);
            return;
        }
    }
    auto* node = static_cast<OUT_NODE*>(stat_alloc(sizeof(OUT_NODE), KESL_HERE));
    *node = OUT_NODE{target, procedure, 0, queued == 0 ? kSynchronous : uint8_t{0}, nullptr};
    *link = node;
}

void __kesl_remove_out_list(void** list, __kesl_ref_t target) {
    using namespace kesl;
    auto** link = reinterpret_cast<OUT_NODE**>(list);
    while (*link != nullptr && (*link)->target.ref != target.ref)
        link = &(*link)->next;
    if (*link != nullptr) {
        OUT_NODE* node = *link;
        *link = node->next;
        discard(node);
    }
    release(target);
}

void __kesl_release_out_list(void** list) {
    using namespace kesl;
    auto* node = static_cast<OUT_NODE*>(*list);
    *list = nullptr;
    while (node != nullptr) {
        OUT_NODE* next = node->next;
        discard(node);
        node = next;
    }
}

}  // extern "C"
