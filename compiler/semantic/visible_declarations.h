// The declarations visible at a label, kept as one tree for the whole instruction list.
//
// Every label could see a long list of declarations (a loop nested deep in blocks sees all
// the locals of the blocks around it), and copying that list into each label costs memory
// in the depth times the number of labels. Instead the post-pass links each declaration
// (OP_LOCAL, OP_RELAX_LOCAL) to the declaration visible just before it, and each label to
// the innermost declaration visible there; both links live in the instruction's `second`,
// empty for none. Walking the links from a label yields its list newest first; the lists
// of all labels share the tree's nodes.
#pragma once

#include <vector>

#include "semantic/instruction.h"

// The declaration a label or declaration links to, or -1 for none. A link always points
// to an earlier declaration: anything else (a list the post-pass did not finish) reads as
// the end of the chain, so a walk always ends.
int visible_link(const CODE& code, int index);

// Records `innermost` (-1 for none) as the link of instruction `index`.
void set_visible_link(CODE& code, int index, int innermost);

// The declarations visible at `label`, in declaration order.
std::vector<int> visible_declarations(const CODE& code, int label);
