// The preparation pass over one instruction list: temporaries, releases, labels and the
// declarations the code needs, stored in its FUNCTION_STATE for the writing pass.
#pragma once

#include "backend/c_generator.h"
#include "backend/function_state.h"

void prepare_code(C_GENERATOR& generator, FUNCTION_STATE& state);

// prepare_code in its two steps: the analyses of the list the preparation reads (what is
// stored in order, held and borrowed: a few bits an instruction), then the preparation.
void analyse_code(C_GENERATOR& generator, FUNCTION_STATE& state);
void prepare_analysed_code(C_GENERATOR& generator, FUNCTION_STATE& state);

// Whether an instruction is the literal null.
bool is_null_literal(const INSTRUCTION& instruction);
