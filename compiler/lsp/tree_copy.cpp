/*
 * Rebuilds a tree node by node, appending each copy at the tail to keep sibling order.
 */
#include "lsp/tree_copy.h"

#include "semantic/arena.h"
#include "semantic/name_pool.h"
#include "semantic/node.h"

NODE* copy_tree(const NODE* node, const NAME_POOL& names, BUFFER_ALLOCATOR& arena) {
  NODE* first = nullptr;
  NODE** link = &first;
  for (; node; node = node->next) {
    NODE* copy = arena_new<NODE>(arena);
    copy->kind = node->kind;
    // Negative names are not looked up in the pool and carry over unchanged.
    copy->name = node->name < 0 ? node->name : intern(names.text(node->name));
    copy->line = node->line;
    copy->child = copy_tree(node->child, names, arena);
    *link = copy;
    link = &copy->next;
  }
  return first;
}
