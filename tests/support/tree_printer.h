// Test-only printer of syntax trees, so that a tree shape is one string compare.
//
// A node prints as its kind without the NODE_ prefix, then ":" and its name when it has one
// other than "<empty>", then "@" and its line when lines are asked for and it has one, then
// its children in parentheses when it has any: «IF(NAME:c ITEM(BLOCK) ITEM(BLOCK(NAME:y)))».
// A chain prints its nodes in chain order, separated by blanks.
#pragma once

#include <string>

struct NODE;

std::string print_tree(const NODE* chain, bool with_lines = false);
