/*
 * Reads and writes the links between declarations, and turns a label's chain of links into a list
 * in declaration order.
 */
#include "semantic/visible_declarations.h"

#include <algorithm>

int visible_link(const CODE& code, int index) {
  const SMALL_INT_LIST<2>& link = code[index].second;
  if (link.size() != 1) return -1;
  int target = link.front();
  if (target < 0 || target >= index) return -1;
  OPCODE opcode = code[target].opcode;
  return opcode == OP_LOCAL || opcode == OP_RELAX_LOCAL ? target : -1;
}

void set_visible_link(CODE& code, int index, int innermost) {
  if (innermost < 0)
    code[index].second.clear();
  else
    code[index].second = {innermost};
}

std::vector<int> visible_declarations(const CODE& code, int label) {
  std::vector<int> list;
  // With label 9 linked to 5 and 5 to 2, this pushes 5 then 2, and the reverse below gives 2, 5.
  for (int d = visible_link(code, label); d >= 0; d = visible_link(code, d)) list.push_back(d);
  std::reverse(list.begin(), list.end());
  return list;
}
