// kesl_runtime_out_index.hpp - the index of out lists' subscriptions, which
// makes subscribing and unsubscribing take constant time.
//
// Included by runtime sources inside their pack(push)/pack(pop) bracket,
// after kesl_runtime.hpp.
#ifndef KESL_RUNTIME_OUT_INDEX_HPP
#define KESL_RUNTIME_OUT_INDEX_HPP

#include <cstdint>

#include "kesl_runtime.hpp"

namespace kesl {

struct OUT_NODE;

// What the index keeps of one list: for each subscriber (by its block) the
// node linked for it and that node's predecessor in the list (null for the
// first node), and for the list itself its last node. A list is named by
// the address of its head word, which the runtime alone changes: the index
// holds exactly the nodes linked in each list, and a list that is released
// leaves nothing in it.
struct OUT_LINK {
  OUT_NODE* node;  // null: not subscribed
  OUT_NODE* previous;
};

OUT_LINK out_index_find(const void* list, const void* target);
// Records the node of a subscriber not in the list, or changes its
// predecessor.
void out_index_set(const void* list, const void* target, OUT_LINK link);
void out_index_erase(const void* list, const void* target);

// The last node of a list; null when it is empty.
OUT_NODE* out_index_last(const void* list);
void out_index_set_last(const void* list, OUT_NODE* node);

}  // namespace kesl

#endif  // KESL_RUNTIME_OUT_INDEX_HPP
