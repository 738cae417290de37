// Statement and automaton checking: the body pass that the driver runs per module after
// the declaration passes, and the statement handlers that the one recursive evaluation
// forwards statement nodes to.
//
//   in:  a module in MODULE_CHECKED (its model complete, its syntax tree read only);
//   out: diagnostics, and per method body and field initialiser an instruction list
//        (METHOD::code, FIELD::code) completed by the post-pass, with the relax-point
//        tables of automaton bodies and subautos filled.
#pragma once

#include "semantic/check_context.h"

// Checks one statement node (block, local declaration, if, loops, jumps, return, steps,
// goto and relax, on / otherwise, send / post, subscriptions) and lowers it when the
// context emits. The outcome left in the context is void. Returns the error count.
int evaluate_statement(CHECK_CONTEXT& context, NODE* node);

// True for the node kinds evaluate_statement handles.
bool is_statement_kind(NODE_KIND kind);

// Body pass: every method body, automaton body, subauto and field initialiser of the
// module, walking its member chain from the oldest record to the newest. Code is built
// only while the module's pass has counted no error. Returns the error count.
int check_bodies(COMPILER_CONTEXT& compiler, MODULE& module);

// Bytes of the relax stack of an automaton method (the type's automaton body or one of
// its subautos), from its block opens, block closes and relax-stack declarations; the
// result is also stored in the TYPE or the SUBAUTO. A variable whose type's size is
// still being computed is a recursion: KSL1055 is reported and -1 returned.
int relax_stack_size(COMPILER_CONTEXT& compiler, TYPE* type, METHOD* method);
