// Handlers of the expression checker, one per kind of node, shared by the
// expressions*.cpp files. Callers go through evaluate() (evaluate.h).
#pragma once

#include <string>

#include "semantic/compiler_context.h"
#include "semantic/descriptor.h"
#include "semantic/evaluate.h"

// Names, members, keywords and indexing.
int evaluate_name(CHECK_CONTEXT& context, NODE* node);
int evaluate_member(CHECK_CONTEXT& context, NODE* node);
int evaluate_this(CHECK_CONTEXT& context, NODE* node);
int evaluate_event(CHECK_CONTEXT& context, NODE* node);
int evaluate_index(CHECK_CONTEXT& context, NODE* node);

// Calls, object and array creation, conversions.
int evaluate_call(CHECK_CONTEXT& context, NODE* node);
int evaluate_new(CHECK_CONTEXT& context, NODE* node);
int evaluate_new_array(CHECK_CONTEXT& context, NODE* node);
int evaluate_cast(CHECK_CONTEXT& context, NODE* node);

// Operators.
int evaluate_typeof(CHECK_CONTEXT& context, NODE* node);
int evaluate_sizeof(CHECK_CONTEXT& context, NODE* node);
int evaluate_increment(CHECK_CONTEXT& context, NODE* node);
int evaluate_unary(CHECK_CONTEXT& context, NODE* node);
int evaluate_binary(CHECK_CONTEXT& context, NODE* node);
int evaluate_logical(CHECK_CONTEXT& context, NODE* node);
int evaluate_conditional(CHECK_CONTEXT& context, NODE* node);

// Literals, `null`.
int evaluate_literal(CHECK_CONTEXT& context, NODE* node);
// The literal one beyond the largest int (or long, with L) under a unary minus: the most
// negative value, checked and emitted as one literal "-2147483648".
bool is_most_negative_literal(const NODE* node);
int evaluate_most_negative_literal(CHECK_CONTEXT& context, NODE* minus);

// Small helpers of the handlers.
inline TYPE* builtin(const CHECK_CONTEXT& context, int which) {
  return context.compiler->builtin[which];
}
inline TYPE_REF value_ref(TYPE* type, int rank = 0) { return TYPE_REF{REF_VALUE, rank, 0, type}; }
inline std::string text_of(const TYPE_REF& ref) { return descriptor_text(ref); }

// Whether the code being checked has an object: inside a type, outside static methods
// (field initialisers run in the constructor, which has one).
bool has_object(const CHECK_CONTEXT& context);
