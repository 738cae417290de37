// Runs a function on a thread with a large stack. The checker evaluates nested
// expressions and statements recursively, to the evaluation limit (MAX_NESTING_DEPTH in
// semantic/evaluate.h, 4,096 levels): the large stack makes sure that the limit, not the
// room left on the stack, is what a deeply nested source meets, in every build mode.
#pragma once

#include <functional>

// The checker needs about 700 bytes per nesting level; 1 GiB of address space covers
// more than a million levels. Only the pages actually touched are ever committed.
inline constexpr unsigned long COMPILER_STACK_BYTES = 1ul << 30;

// Calls `work` on a new thread with `stack_bytes` of stack and returns its result; when
// no such thread can be made, calls it on the current thread instead.
int run_with_large_stack(const std::function<int()>& work,
                         unsigned long stack_bytes = COMPILER_STACK_BYTES);
