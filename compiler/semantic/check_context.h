// CHECK_CONTEXT: what the lookups and the expression and statement checkers carry while
// they walk declarations and bodies.
#pragma once

#include <vector>

#include "semantic/instruction.h"
#include "semantic/model.h"
#include "semantic/open_locals.h"

struct COMPILER_CONTEXT;

enum PENDING_JUMP_KIND : int {
  JUMP_TO_STEP = 1,  // goto / relax naming a step not yet seen
  JUMP_BREAK = 2,
  JUMP_CONTINUE = 4,
  JUMP_REPEAT = 8,  // repeat, or a plain relax
};

struct PENDING_JUMP {
  int kind = 0;
  int index = -1;  // the jump instruction
  NAME_ID name = NO_NAME;
  int line = -1;
};

struct STEP_LABEL {
  NAME_ID name = NO_NAME;
  int index = -1;  // the label instruction
  MODULE* module = nullptr;
  int line = -1;
};

enum STATEMENT_FLAG : int {
  ALLOW_BREAK = 2,
  ALLOW_CONTINUE = 4,
  ALLOW_REPEAT = 8,  // repeat and the plain relax
};

struct CHECK_CONTEXT {
  COMPILER_CONTEXT* compiler = nullptr;
  MODULE* module = nullptr;
  TYPE* type = nullptr;            // current type, or null
  NAMESPACE* qualifier = nullptr;  // restricts or directs lookup, or null
  METHOD* method = nullptr;        // current method, or null
  OPEN_LOCALS locals;
  bool emit = false;  // append intermediate code while checking
  CODE* code = nullptr;
  std::vector<PENDING_JUMP> pending_jumps;
  std::vector<std::vector<STEP_LABEL>> step_scopes;
  int statement_flags = 0;
  TYPE* event_type = nullptr;  // of the enclosing `on` block
  int event_variable = -1;     // instruction declaring its event variable
  TYPE_REF result;             // outcome of the last checked expression
};
