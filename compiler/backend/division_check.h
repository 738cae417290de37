// Integer division and remainder as the C of a program writes them. C leaves a zero
// divisor undefined for every integer type, and the most negative value divided by -1
// for the signed ones; what a build then does depends on what the C compiler can prove
// (a folded constant, a deleted unused quotient, a trap). Such a division goes through
// the runtime header's checked form, which fails with the place of the division; one
// whose divisor is a constant that cannot be 0 or -1 stays the plain operator.
#pragma once

#include "backend/c_generator.h"
#include "semantic/instruction.h"

// The checking macro of the runtime header for the division or remainder at `index`
// (`__KESL_DIV_INT`, ...), or null when the plain C operator is defined for every value
// its operands can have: a floating division, or a constant divisor other than 0 and -1.
const char* division_check_macro(const C_GENERATOR& generator, const CODE& code, int index);
