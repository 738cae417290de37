// Intermediate code: the flat instruction lists the checker builds per method body and
// field initialiser, the only form in which executable code reaches the back end.
#pragma once

#include <vector>

#include "semantic/name_pool.h"
#include "semantic/small_int_list.h"
#include "semantic/type_ref.h"

struct METHOD;

// OPCODE(name, code). Code 50 is never emitted.
#define KESL_OPCODES(OPCODE)   \
  OPCODE(BLOCK_OPEN, 1)        \
  OPCODE(BLOCK_CLOSE, 2)       \
  OPCODE(LABEL, 3)             \
  OPCODE(GOTO, 4)              \
  OPCODE(RELAX, 5)             \
  OPCODE(LOCAL, 6)             \
  OPCODE(RELAX_LOCAL, 7)       \
  OPCODE(CALL, 8)              \
  OPCODE(METHOD_CALL, 9)       \
  OPCODE(CONSTRUCT, 10)        \
  OPCODE(OUT_CALL, 11)         \
  OPCODE(VARIABLE, 12)         \
  OPCODE(LITERAL, 13)          \
  OPCODE(THIS, 14)             \
  OPCODE(MEMBER, 15)           \
  OPCODE(PRE_INCREMENT, 16)    \
  OPCODE(PRE_DECREMENT, 17)    \
  OPCODE(POST_INCREMENT, 18)   \
  OPCODE(POST_DECREMENT, 19)   \
  OPCODE(NEW_ARRAY, 20)        \
  OPCODE(NEW_OBJECT, 21)       \
  OPCODE(ARRAY_LENGTH, 22)     \
  OPCODE(ARRAY_INDEX, 23)      \
  OPCODE(STRING_INDEX, 24)     \
  OPCODE(ASSIGN, 25)           \
  OPCODE(ADD, 26)              \
  OPCODE(SUBTRACT, 27)         \
  OPCODE(MULTIPLY, 28)         \
  OPCODE(DIVIDE, 29)           \
  OPCODE(REMAINDER, 30)        \
  OPCODE(NEGATE, 31)           \
  OPCODE(NOT, 32)              \
  OPCODE(COMPLEMENT, 33)       \
  OPCODE(OR, 34)               \
  OPCODE(AND, 35)              \
  OPCODE(EQUAL, 36)            \
  OPCODE(NOT_EQUAL, 37)        \
  OPCODE(LESS, 38)             \
  OPCODE(LESS_EQUAL, 39)       \
  OPCODE(GREATER, 40)          \
  OPCODE(GREATER_EQUAL, 41)    \
  OPCODE(CAST, 42)             \
  OPCODE(IF, 43)               \
  OPCODE(ELSE, 44)             \
  OPCODE(ON_EVENT, 45)         \
  OPCODE(COND_BEGIN, 46)       \
  OPCODE(COND_ELSE, 47)        \
  OPCODE(COND_END, 48)         \
  OPCODE(SIZE_OF, 49)          \
  OPCODE(RETURN, 51)           \
  OPCODE(SEND, 52)             \
  OPCODE(POST, 53)             \
  OPCODE(CURRENT_EVENT, 54)    \
  OPCODE(SUBSCRIBE_QUEUED, 55) \
  OPCODE(SUBSCRIBE, 56)        \
  OPCODE(UNSUBSCRIBE, 57)

enum OPCODE : int {
#define OPCODE_ENUM(name, code) OP_##name = code,
  KESL_OPCODES(OPCODE_ENUM)
#undef OPCODE_ENUM
};

const char* opcode_name(OPCODE opcode);  // "OP_LABEL", or "" for a value outside the list

using OPERAND_LIST = SMALL_INT_LIST<4>;

// The small fields come first, packed together: a body holds many instructions, and a
// padding hole would cost memory in every one of them.
struct INSTRUCTION {
  OPCODE opcode{};
  NAME_ID name = 0;  // variable, member or out-list name, or literal text
  int line = -1;
  bool used = false;         // set by the post-pass when a later instruction uses it
  OPERAND_LIST operands;     // indices of earlier instructions (or label / parameter index)
  METHOD* method = nullptr;  // callee, constructor, operator "=", current method, handler
  TYPE_REF descriptor;       // the value produced, or the type declared or tested
  SMALL_INT_LIST<2> second;  // labels, declarations: visible links; jumps: releases
};

using CODE = std::vector<INSTRUCTION>;

// The one way the checkers build an instruction: the fields they set, the rest defaulted.
INSTRUCTION instruction(OPCODE opcode, int line, const TYPE_REF& descriptor,
                        OPERAND_LIST operands = {}, NAME_ID name = EMPTY_NAME,
                        METHOD* method = nullptr);
