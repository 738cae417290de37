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
  // A statement's code is placed here (line directives, debug information): for one
  // ended by ";", the line of the ";", as `line` is the next token's, which diagnostics
  // name. -1: at `line`.
  int code_line = -1;
  NODE* next = nullptr;   // next sibling in a chain
  NODE* child = nullptr;  // first child
};

// The line a construct's code is placed at.
inline int code_line_of(const NODE* node) {
  return node->code_line > 0 ? node->code_line : node->line;
}

// The part held by a wrapper item (null for a missing item or an empty one).
inline NODE* item_part(NODE* item) { return item ? item->child : nullptr; }
