// Handlers of the expression checker, one per kind of node, shared by the
// expressions*.cpp files. Callers go through evaluate() (evaluate.h).
#pragma once

#include <string>

#include "semantic/compiler_context.h"
#include "semantic/descriptor.h"
#include "semantic/evaluate.h"

// Names, members, keywords and indexing.
int evaluate_name(CHECK_CONTEXT& ctx, NODE* node);
int evaluate_member(CHECK_CONTEXT& ctx, NODE* node);
int evaluate_this(CHECK_CONTEXT& ctx, NODE* node);
int evaluate_event(CHECK_CONTEXT& ctx, NODE* node);
int evaluate_index(CHECK_CONTEXT& ctx, NODE* node);

// Calls, object and array creation, conversions.
int evaluate_call(CHECK_CONTEXT& ctx, NODE* node);
int evaluate_new(CHECK_CONTEXT& ctx, NODE* node);
int evaluate_new_array(CHECK_CONTEXT& ctx, NODE* node);
int evaluate_cast(CHECK_CONTEXT& ctx, NODE* node);

// Operators.
int evaluate_typeof(CHECK_CONTEXT& ctx, NODE* node);
int evaluate_sizeof(CHECK_CONTEXT& ctx, NODE* node);
int evaluate_increment(CHECK_CONTEXT& ctx, NODE* node);
int evaluate_unary(CHECK_CONTEXT& ctx, NODE* node);
int evaluate_binary(CHECK_CONTEXT& ctx, NODE* node);
int evaluate_logical(CHECK_CONTEXT& ctx, NODE* node);
int evaluate_conditional(CHECK_CONTEXT& ctx, NODE* node);

// Literals, `null`.
int evaluate_literal(CHECK_CONTEXT& ctx, NODE* node);

// Small helpers of the handlers.
inline TYPE* builtin(const CHECK_CONTEXT& ctx, int which) { return ctx.compiler->builtin[which]; }
inline TYPE_REF value_ref(TYPE* type, int rank = 0) { return TYPE_REF{REF_VALUE, rank, 0, type}; }
inline std::string text_of(const TYPE_REF& ref) { return descriptor_text(ref); }

INSTRUCTION instruction(OPCODE opcode, int line, const TYPE_REF& descriptor,
                        OPERAND_LIST operands = {}, NAME_ID name = 0,
                        METHOD* method = nullptr);

// Whether the code being checked has an object: inside a type, outside static methods
// (field initialisers run in the constructor, which has one).
bool has_object(const CHECK_CONTEXT& ctx);
