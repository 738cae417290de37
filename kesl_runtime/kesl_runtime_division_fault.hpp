// kesl_runtime_division_fault.hpp - the cause of an integer divide error.
#ifndef KESL_RUNTIME_DIVISION_FAULT_HPP
#define KESL_RUNTIME_DIVISION_FAULT_HPP

namespace kesl {

inline constexpr char kDivisionByZero[] = "Integer division by zero";
inline constexpr char kDivisionOverflow[] = "Integer overflow in division";
inline constexpr char kDivisionZeroOrOverflow[] = "Integer division by zero or overflow";

// The report text for a divide error, given the signal handler's context
// (a ucontext_t*): by zero or overflowing, from the divisor the faulting
// instruction read; undecided when the instruction is not understood.
const char* describe_division_fault(const void* context);

}  // namespace kesl

#endif  // KESL_RUNTIME_DIVISION_FAULT_HPP
