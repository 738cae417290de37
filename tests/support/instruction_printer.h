// Test-only dump of instruction lists: one line per instruction, so that a lowering test
// is one string comparison and a failure shows the whole list.
//
//   <index> <OPCODE> [operands] name :type ->method {second list} used @line
//
// The opcode is written without its "OP_" prefix. Every part after the opcode appears
// only when it is set: the name when it is not "<empty>", the type when the descriptor
// has one (its name and one "[]" per rank), the method by name, the second list when not
// empty (a label's visible declarations, a jump's releases), "used" when flagged, the line
// only when asked for.
#pragma once

#include <string>

#include "semantic/instruction.h"

struct PRINT_OPTIONS {
  bool lines = false;
};

std::string print_instruction(const CODE& code, int index, PRINT_OPTIONS options = {});
std::string print_code(const CODE& code, PRINT_OPTIONS options = {});
