/*
 * Appends instructions through the context and lets a jump be emitted before its label exists: it
 * waits in pending_jumps until settle links it through add_jump_target or passes it outward. The
 * type and condition checks run the evaluator on the same context. NESTED_JUMPS and LOCAL_SCOPE
 * change that shared context in their constructors and hand it back in their destructors, so
 * nested ones must end in reverse order.
 */
#include "semantic/statement_support.h"

#include "semantic/evaluate.h"

int emit_op(CHECK_CONTEXT& context, OPCODE opcode, int line) {
  return emit(context, instruction(opcode, line, {}));
}

int emit_label(CHECK_CONTEXT& context, int line) { return emit_op(context, OP_LABEL, line); }

int emit_jump(CHECK_CONTEXT& context, OPCODE opcode, int line) {
  return emit_op(context, opcode, line);
}

// Appends rather than replaces, so two calls leave the jump with two targets in call order.
void add_jump_target(CHECK_CONTEXT& context, int jump, int label) {
  if (jump < 0 || label < 0 || !context.code) return;
  (*context.code)[jump].operands.push_back(label);
}

int emit_this(CHECK_CONTEXT& context, TYPE* type, int line) {
  // As the keyword: assignable storage inside a struct, a reference value otherwise.
  REF_CATEGORY category = type && type->kind == TYPE_STRUCT ? REF_VARIABLE : REF_VALUE;
  return emit(context, instruction(OP_THIS, line, type_ref(type, category)));
}

COMPILER_CONTEXT& compiler_of(CHECK_CONTEXT& context) { return *context.compiler; }

bool is_scalar_of_kind(const TYPE_REF& ref, int kind) {
  return has_type(ref) && ref.rank == 0 && target_kind(ref) == kind;
}

METHOD* named_method(const TYPE_REF& ref) {
  if (ref.category != REF_FUNCTION && ref.category != REF_BOUND_METHOD) return nullptr;
  return ref.method();
}

int evaluate_type_part(CHECK_CONTEXT& context, NODE* node, bool clear_type) {
  TYPE* saved_type = context.type;
  if (clear_type) context.type = nullptr;
  int errors = evaluate_without_code(context, node);
  // Restored before the error count is returned, so a failed evaluation leaves the current type
  // intact too.
  context.type = saved_type;
  return errors;
}

int check_condition(CHECK_CONTEXT& context, NODE* condition, const char* keyword, int line) {
  if (!condition) return 0;
  // Evaluation errors return first, so a condition that failed there does not get KSL1032 as well.
  if (int errors = evaluate(context, condition)) return errors;
  if (is_value(context.result) && is_boolean(context.result)) return 0;
  return report_error(context, DIAG_KSL1032, line == NO_LINE ? condition->line : line,
                      {{"name", keyword}, {"name2", descriptor_text(context.result)}});
}

NESTED_JUMPS::NESTED_JUMPS(CHECK_CONTEXT& context, int flags)
    : context_(context), saved_flags_(context.statement_flags) {
  // outer_ is still empty here, so the swap leaves pending_jumps empty for the nested construct.
  outer_.swap(context.pending_jumps);
  context.statement_flags = flags;
}

NESTED_JUMPS::~NESTED_JUMPS() {
  // A zero mask handles no kind, so the -1 targets are never used.
  if (!settled_) settle(0, -1, -1, -1);
  context_.statement_flags = saved_flags_;
}

void NESTED_JUMPS::settle(int handled_kinds, int break_target, int continue_target,
                          int repeat_target) {
  settled_ = true;
  for (const PENDING_JUMP& jump : context_.pending_jumps) {
    if ((jump.kind & handled_kinds) == 0) {
      outer_.push_back(jump);  // a step named later out there may still resolve it
      continue;
    }
    int target = jump.kind == JUMP_BREAK      ? break_target
                 : jump.kind == JUMP_CONTINUE ? continue_target
                                              : repeat_target;
    add_jump_target(context_, jump.index, target);
  }
  // With A outside and a break B and repeat R inside, handling only breaks links B and leaves A, R
  // pending.
  context_.pending_jumps.swap(outer_);
  outer_.clear();
}

LOCAL_SCOPE::LOCAL_SCOPE(CHECK_CONTEXT& context, bool with_step_scope)
    : context_(context), with_step_scope_(with_step_scope) {
  context.locals.open_block();
  if (with_step_scope) context.step_scopes.emplace_back();
}

LOCAL_SCOPE::~LOCAL_SCOPE() {
  context_.locals.close_block();
  if (with_step_scope_) context_.step_scopes.pop_back();
}
