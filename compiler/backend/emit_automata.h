// Automaton methods as resumable C functions: the dispatch on the relax word at entry,
// the relax statement, the reset at the end, the subauto run of the automaton body, and
// the code that copies, assigns and destroys a type's saved relax state.
#pragma once

#include <string>

#include "backend/c_generator.h"
#include "backend/function_state.h"

// Whether the prologue opens an extra "{" (relax points, or a body with subautos).
bool automaton_has_frame(const FUNCTION_STATE& state);
void write_automaton_prologue(C_GENERATOR& generator, const FUNCTION_STATE& state);
void write_automaton_epilogue(C_GENERATOR& generator, const FUNCTION_STATE& state);

enum RELAX_STATE_MODE : int { RELAX_COPY = 0, RELAX_ASSIGN = 1, RELAX_DESTROY = 2 };
// `source` is the text of a pointer to the source object; empty means "__kesl_src".
void write_relax_state(C_GENERATOR& generator, const TYPE* type, int mode, const std::string& source);
// Whether a type has any relax state to copy, assign or destroy.
bool has_relax_state(const TYPE* type);
