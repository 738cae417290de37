// Automaton methods as resumable C functions: the dispatch on the relax word at entry,
// the relax statement, the reset at the end, the subauto run of the automaton body, and
// the code that copies, assigns and destroys a type's saved relax state.
#pragma once

#include <string>
#include <vector>

#include "backend/c_generator.h"
#include "backend/function_state.h"

// Whether the prologue opens an extra "{" (relax points, or a body with subautos).
bool automaton_has_frame(const FUNCTION_STATE& state);
void write_automaton_prologue(C_GENERATOR& generator, const FUNCTION_STATE& state);
void write_automaton_epilogue(C_GENERATOR& generator, const FUNCTION_STATE& state);
// The relax statement's exit at relax point `label`, once its declarations are released:
// the point's number goes into the relax word and the function returns.
void write_relax_point(C_GENERATOR& generator, const FUNCTION_STATE& state, int label);

enum RELAX_STATE_MODE : int { RELAX_COPY = 0, RELAX_ASSIGN = 1, RELAX_DESTROY = 2 };
// Argument temporaries of the relax-state assignment, by (automaton method, declaration
// index): a relax-stack struct variable whose "=" takes its value by copy needs one.
// Kept in reservation order so that the declarations come out in a fixed order.
struct RELAX_ASSIGN_TEMPORARY {
  const METHOD* method;
  int declaration;
  int number;
};
using RELAX_ASSIGN_TEMPORARIES = std::vector<RELAX_ASSIGN_TEMPORARY>;
// `source` is the text of a pointer to the source object; empty means "__kesl_src".
// `temporaries` is read in mode assign only.
void write_relax_state(C_GENERATOR& generator, const TYPE* type, int mode,
                       const std::string& source,
                       const RELAX_ASSIGN_TEMPORARIES* temporaries = nullptr);
// Reserves the temporaries above for a type whose "=" operator assigns relax state.
RELAX_ASSIGN_TEMPORARIES reserve_relax_assign_temporaries(C_GENERATOR& generator, const TYPE* type);
// Their declarations, at the start of the assigning function's block.
void declare_relax_assign_temporaries(C_GENERATOR& generator,
                                      const RELAX_ASSIGN_TEMPORARIES& temporaries);
// Whether a type has any relax state to copy, assign or destroy.
bool has_relax_state(const TYPE* type);
