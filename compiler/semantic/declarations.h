// The declaration passes and the project-wide checks that follow them.
//
//   declare_types        pass 1, per parsed module: struct, auto and event types.
//   declare_members      pass 2, per declared module: global functions and every member,
//                        then each type is completed (automaton body, constructors,
//                        destructor, copy and assignment).
//   check_entry_point    once: `int main(string[])`.
//   compute_value_sizes  per module after its body pass: the size of every type.
//
// Each returns the number of errors it reported.
#pragma once

#include "semantic/check_context.h"

int declare_types(COMPILER_CONTEXT& compiler, MODULE& module);
int declare_members(COMPILER_CONTEXT& compiler, MODULE& module);
int check_entry_point(COMPILER_CONTEXT& compiler);
int compute_value_sizes(COMPILER_CONTEXT& compiler, MODULE& module);
// The size of one type, computed on demand and cached (KSL1028 on a recursion).
int compute_type_size(COMPILER_CONTEXT& compiler, TYPE& type);

// Model helpers: allocate in the module's model arena and push on its member chain.
TYPE* add_type(MODULE& module);
METHOD* add_method(MODULE& module);

// Folds a modifier chain (newest first, as the parser builds it) into `flags`, in
// source order; KSL1049 on a repeated bit or a second access modifier.
int fold_modifiers(COMPILER_CONTEXT& compiler, NODE* modifier_chain, int* flags);
