/*
 * Gives opcodes their printable names by expanding the shared opcode list into switch cases, and
 * builds instructions from the checkers' values, leaving `used` and `second` at their defaults.
 */
#include "semantic/instruction.h"

const char* opcode_name(OPCODE opcode) {
  switch (opcode) {
#define OPCODE_CASE(name, code) \
  case code: return "OP_" #name;
    KESL_OPCODES(OPCODE_CASE)
#undef OPCODE_CASE
  }
  return "";
}

INSTRUCTION instruction(OPCODE opcode, int line, const TYPE_REF& descriptor, OPERAND_LIST operands,
                        NAME_ID name, METHOD* method) {
  INSTRUCTION i;
  i.opcode = opcode;
  i.operands = std::move(operands);
  i.method = method;
  i.name = name;
  i.descriptor = descriptor;
  i.line = line;
  return i;
}
