#include "semantic/instruction.h"

const char* opcode_name(OPCODE opcode) {
  switch (opcode) {
#define OPCODE_CASE(name, code) case code: return "OP_" #name;
    KESL_OPCODES(OPCODE_CASE)
#undef OPCODE_CASE
  }
  return "";
}
