// kesl_runtime_out_index.cpp - the index of out lists' subscriptions.
//
// One hash table for every list of the program, keyed by the list's head
// word and the subscriber's block: open addressing with linear probing,
// kept at most half full, and deletion by shifting the following entries
// back, so that no marks pile up in a table that programs fill and empty
// again all the time. The last node of a list is kept under the key of the
// list with no subscriber. The table is untracked memory, as the record set
// is: it is no block of the program and never shows in a leak report.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#pragma pack(push)
#include "kesl_runtime_out_index.hpp"
#pragma pack(pop)

namespace kesl {
namespace {

struct ENTRY {
  uintptr_t list;    // 0: a free slot
  uintptr_t target;  // kLastNode: the list's last node
  OUT_LINK link;
};

// No block starts at an odd address; a null target (unsubscribing null) is
// an ordinary key that is never found.
constexpr uintptr_t kLastNode = 1;

struct TABLE {
  ENTRY* slots;
  uint32_t mask;   // capacity - 1
  uint32_t shift;  // 32 - log2(capacity)
  uint32_t used;
};

// Plain zero-initialised data, never freed, for the reasons given for the
// record set (kesl_runtime.cpp).
TABLE g_index;

constexpr uint32_t kFirstBits = 6;

uint32_t home(const TABLE& table, uintptr_t list, uintptr_t target) {
  auto mixed = static_cast<uint32_t>(list) * 2654435769u ^ static_cast<uint32_t>(target >> 3);
  return (mixed * 2246822519u) >> table.shift;
}

ENTRY* slot_of(const TABLE& table, uintptr_t list, uintptr_t target) {
  if (table.slots == nullptr) return nullptr;
  for (uint32_t i = home(table, list, target);; i = (i + 1) & table.mask) {
    ENTRY& entry = table.slots[i];
    if (entry.list == 0) return nullptr;
    if (entry.list == list && entry.target == target) return &entry;
  }
}

void place(TABLE& table, const ENTRY& entry) {
  uint32_t i = home(table, entry.list, entry.target);
  while (table.slots[i].list != 0) i = (i + 1) & table.mask;
  table.slots[i] = entry;
}

__attribute__((noinline)) void grow(TABLE& table) {
  uint32_t bits = table.slots == nullptr ? kFirstBits : 33 - table.shift;
  TABLE bigger{};
  size_t bytes = sizeof(ENTRY) << bits;
  bigger.slots = static_cast<ENTRY*>(std::malloc(bytes));
  if (bigger.slots == nullptr) out_of_memory(KESL_HERE);
  std::memset(bigger.slots, 0, bytes);
  bigger.mask = (1u << bits) - 1;
  bigger.shift = 32 - bits;
  bigger.used = table.used;
  for (uint32_t i = 0; table.slots != nullptr && i <= table.mask; ++i)
    if (table.slots[i].list != 0) place(bigger, table.slots[i]);
  std::free(table.slots);
  table = bigger;
}

void set(uintptr_t list, uintptr_t target, OUT_LINK link) {
  if (ENTRY* entry = slot_of(g_index, list, target)) {
    entry->link = link;
    return;
  }
  if (g_index.slots == nullptr || 2 * (g_index.used + 1) > g_index.mask + 1) grow(g_index);
  place(g_index, ENTRY{list, target, link});
  ++g_index.used;
}

// Empties the entry's slot and moves back every entry of the run after it
// that its home slot does not place after the gap.
void erase(uintptr_t list, uintptr_t target) {
  ENTRY* entry = slot_of(g_index, list, target);
  if (entry == nullptr) return;
  TABLE& table = g_index;
  auto gap = static_cast<uint32_t>(entry - table.slots);
  for (uint32_t i = (gap + 1) & table.mask; table.slots[i].list != 0; i = (i + 1) & table.mask) {
    uint32_t wanted = home(table, table.slots[i].list, table.slots[i].target);
    // The entry may move to the gap when its home is not in (gap, i].
    if (((i - wanted) & table.mask) >= ((i - gap) & table.mask)) {
      table.slots[gap] = table.slots[i];
      gap = i;
    }
  }
  table.slots[gap] = ENTRY{};
  --table.used;
}

uintptr_t key(const void* address) { return reinterpret_cast<uintptr_t>(address); }

}  // namespace

OUT_LINK out_index_find(const void* list, const void* target) {
  const ENTRY* entry = slot_of(g_index, key(list), key(target));
  return entry == nullptr ? OUT_LINK{nullptr, nullptr} : entry->link;
}

void out_index_set(const void* list, const void* target, OUT_LINK link) {
  set(key(list), key(target), link);
}

void out_index_erase(const void* list, const void* target) { erase(key(list), key(target)); }

OUT_NODE* out_index_last(const void* list) {
  const ENTRY* entry = slot_of(g_index, key(list), kLastNode);
  return entry == nullptr ? nullptr : entry->link.node;
}

void out_index_set_last(const void* list, OUT_NODE* node) {
  if (node == nullptr)
    erase(key(list), kLastNode);
  else
    set(key(list), kLastNode, OUT_LINK{node, nullptr});
}

}  // namespace kesl
