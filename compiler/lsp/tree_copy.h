// A module's syntax tree copied from one checked model into the context of the next, for a
// module whose text is unchanged: the copy costs a fraction of the parse it replaces.
// Names are interned anew in the active pool (the next context's), so the copy belongs to
// the new run alone and the old model keeps its tree.
#pragma once

struct NODE;
class BUFFER_ALLOCATOR;
class NAME_POOL;

// The copy of the chain from `node` (its children with it) in `arena`; null for null.
// Children are copied by recursion, as deep as the tree nests.
NODE* copy_tree(const NODE* node, const NAME_POOL& names, BUFFER_ALLOCATOR& arena);
