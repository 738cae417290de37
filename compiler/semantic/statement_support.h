// What the statement handlers (statements.cpp, automata.cpp, events.cpp, body_pass.cpp)
// share: emission, diagnostics with their variables, the bridge to the expression
// checker, and the bookkeeping of pending jumps and step scopes.
#pragma once

#include <string>
#include <vector>

#include "semantic/compiler_context.h"
#include "semantic/check_context.h"
#include "semantic/descriptor.h"
#include "semantic/evaluate.h"

// ---- The syntax tree -----------------------------------------------------------------

// ---- Emission (each appends only when the context emits, and returns -1 otherwise) ---

int emit_op(CHECK_CONTEXT& context, OPCODE opcode, int line = -1);
int emit_label(CHECK_CONTEXT& context, int line = -1);
// A goto or relax whose targets are added by add_jump_target.
int emit_jump(CHECK_CONTEXT& context, OPCODE opcode, int line);
// Makes `label` a target of the jump at `jump`; either may be -1 (nothing built).
void add_jump_target(CHECK_CONTEXT& context, int jump, int label);
// The implicit object: a this instruction typed as `this` is inside `type`.
int emit_this(CHECK_CONTEXT& context, TYPE* type, int line);

// ---- Diagnostics ---------------------------------------------------------------------

COMPILER_CONTEXT& compiler_of(CHECK_CONTEXT& context);

// ---- Outcomes ------------------------------------------------------------------------

// A type, variable or value of rank 0 whose type is of `kind`.
bool is_scalar_of_kind(const TYPE_REF& ref, int kind);
// The METHOD that a plain name or an `object.name` outcome names, or null.
METHOD* named_method(const TYPE_REF& ref);
// Evaluates a type part: no code, and with `clear_type` no current type either (so that
// fields do not shadow type names). Both are restored afterwards.
int evaluate_type_part(CHECK_CONTEXT& context, NODE* node, bool clear_type);
// "Not given" for a line argument: -1 is a real value (a report without line).
inline constexpr int NO_LINE = -2;
// Evaluates a condition and requires a boolean value, else KSL1032 ({name} = `keyword`)
// at `line`, or at the condition's own line when `line` is not given.
int check_condition(CHECK_CONTEXT& context, NODE* condition, const char* keyword,
                    int line = NO_LINE);
// ---- Statement bookkeeping -----------------------------------------------------------

// Sets the statement flags and the pending jumps aside for a nested construct and puts
// them back when it ends.
class NESTED_JUMPS {
 public:
  NESTED_JUMPS(CHECK_CONTEXT& context, int flags);
  ~NESTED_JUMPS();
  NESTED_JUMPS(const NESTED_JUMPS&) = delete;
  NESTED_JUMPS& operator=(const NESTED_JUMPS&) = delete;
  // Resolves the nested construct's records of the kinds in `handled_kinds` (a mask of
  // PENDING_JUMP_KIND) by making the matching label their target (-1: nothing was
  // built); the other records move out to the enclosing code. Without a call, every
  // record moves out.
  void settle(int handled_kinds, int break_target, int continue_target, int repeat_target);

 private:
  CHECK_CONTEXT& context_;
  int saved_flags_;
  std::vector<PENDING_JUMP> outer_;
  bool settled_ = false;
};

// A local block and a step scope, pushed for the lifetime of the object.
class LOCAL_SCOPE {
 public:
  explicit LOCAL_SCOPE(CHECK_CONTEXT& context, bool with_step_scope = true);
  ~LOCAL_SCOPE();
  LOCAL_SCOPE(const LOCAL_SCOPE&) = delete;
  LOCAL_SCOPE& operator=(const LOCAL_SCOPE&) = delete;

 private:
  CHECK_CONTEXT& context_;
  bool with_step_scope_;
};

// Checks the statements of a chain in source order (all of them, even after an error).
int check_statements(CHECK_CONTEXT& context, NODE* chain);

// Automaton constructs (automata.cpp).
int check_step(CHECK_CONTEXT& context, NODE* node);
int check_goto_or_relax(CHECK_CONTEXT& context, NODE* node);
int check_relax_step(CHECK_CONTEXT& context, NODE* node);
// Event statements (events.cpp).
int check_on(CHECK_CONTEXT& context, NODE* node);
int check_send_or_post(CHECK_CONTEXT& context, NODE* node);
int check_subscription(CHECK_CONTEXT& context, NODE* node);
