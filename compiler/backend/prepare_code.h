// The preparation pass over one instruction list: temporaries, releases, labels and the
// declarations the code needs, stored in its FUNCTION_STATE for the writing pass.
#pragma once

#include "backend/c_generator.h"
#include "backend/function_state.h"

void prepare_code(C_GENERATOR& generator, FUNCTION_STATE& state);

// Whether an instruction is the literal null.
bool is_null_literal(const INSTRUCTION& instruction);
