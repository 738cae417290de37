// The post-pass over a finished instruction list (a method body that checked without
// errors, or a field initialiser). It completes what the checker could not know while
// appending in execution order:
//   in:  the list, the module (for notes) and, for an automaton method, its relax-point
//        table (the type's for the automaton body, the SUBAUTO's for a subauto);
//   out: used flags on every instruction taken as an operand, the declarations visible
//        at each label (as links, read through visible_declarations.h), OP_LOCAL turned
//        into OP_RELAX_LOCAL where an automaton resumes,
//        the relax-point numbers, and on every jump the declarations it must release.
// Jumps that skip a variable's initialisation are reported (KSL1046 + KSL_GOTO_INFO).
// The relax-stack layout needs no table of its own: relax_stack_size (statements.h)
// reads the block opens, block closes and OP_RELAX_LOCALs straight from the finished list.
#pragma once

#include "semantic/instruction.h"
#include "semantic/model.h"

struct COMPILER_CONTEXT;

// Returns the number of KSL1046 reports. `relax_points` is null for a method that is not
// an automaton method and for field initialisers.
int run_post_pass(COMPILER_CONTEXT& compiler, MODULE& module, CODE& code,
                  RELAX_POINT_TABLE* relax_points);
