// The syntax tree: uniform NODE records in a module's node arena. A construct's parts
// hang below it as a chain of children; lists built by left-recursive productions are
// chained newest first (reverse source order).
#pragma once

#include "semantic/name_pool.h"

enum NODE_KIND : int {
#define NODE_KIND(name, code) NODE_##name = code,
#include "semantic/node_kinds.def"
#undef NODE_KIND
};

// The name of a kind ("NODE_IF"), or "" for an unknown code.
const char* node_kind_name(NODE_KIND kind);

struct NODE {
  NODE_KIND kind{};
  NAME_ID name = EMPTY_NAME;  // "<empty>" when the node has no name
  int line = -1;              // 1-based; -1 for wrapper items and blocks
  NODE* next = nullptr;       // next sibling in a chain
  NODE* child = nullptr;      // first child
};

// The part held by a wrapper item (null for a missing item or an empty one).
inline NODE* item_part(NODE* item) { return item ? item->child : nullptr; }
