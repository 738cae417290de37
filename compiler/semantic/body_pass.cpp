// The body pass: every method body, automaton body, subauto and field initialiser of a
// module, checked and lowered to intermediate code in the order the members were made.
#include <iterator>
#include <vector>

#include "semantic/post_pass.h"
#include "semantic/statement_support.h"
#include "semantic/statements.h"

namespace {

// The relax-point table a method's relaxes are numbered in, or null when it has none.
RELAX_POINT_TABLE* relax_table_of(METHOD* method) {
  if (method->kind != METHOD_AUTO) return nullptr;
  TYPE* owner = method->owner_type();
  if (owner->automaton == method) return &owner->relax_points;
  for (SUBAUTO& subauto : owner->subautos)
    if (subauto.method == method) return &subauto.relax_points;
  return nullptr;
}

// Every body is built in the run's one reused buffer, so a long list does not regrow
// into fresh memory body after body; the member then keeps an exactly sized list.
CODE& scratch_code(COMPILER_CONTEXT& compiler) {
  CODE& code = compiler.checker.body_code;
  code.clear();
  return code;
}

void keep_code(CODE& scratch, CODE& kept) {
  kept.assign(std::make_move_iterator(scratch.begin()), std::make_move_iterator(scratch.end()));
  scratch.clear();
}

// A fresh context for one body. Like the code buffer, the run's one context serves every
// body, so its stacks (locals, pending jumps, step scopes) keep their storage from body to
// body instead of being allocated anew for each; all else starts over.
CHECK_CONTEXT& body_context(COMPILER_CONTEXT& compiler, MODULE& module, CODE& code, bool emit) {
  CHECK_CONTEXT& context = compiler.checker.body_context;
  OPEN_LOCALS locals = std::move(context.locals);
  std::vector<PENDING_JUMP> pending_jumps = std::move(context.pending_jumps);
  std::vector<std::vector<STEP_LABEL>> step_scopes = std::move(context.step_scopes);
  context = CHECK_CONTEXT{};
  locals.clear();
  pending_jumps.clear();
  step_scopes.clear();
  context.locals = std::move(locals);
  context.pending_jumps = std::move(pending_jumps);
  context.step_scopes = std::move(step_scopes);
  context.compiler = &compiler;
  context.module = &module;
  context.emit = emit;
  context.code = &code;
  return context;
}

// The content of an automaton method, inside one block: the type's steps in order for
// the automaton body (they fall through into each other), the subauto's own step-like
// declaration for a subauto.
int check_automaton_content(CHECK_CONTEXT& context, METHOD* method) {
  emit_op(context, OP_BLOCK_OPEN, method->line);
  int errors = 0;
  {
    LOCAL_SCOPE scope(context);
    TYPE* owner = method->owner_type();
    if (owner->automaton == method) {
      for (NODE* step : owner->steps) errors += evaluate(context, step);
    } else {
      errors += evaluate(context, method->body);
    }
  }
  emit_op(context, OP_BLOCK_CLOSE);
  return errors;
}

int report_unknown_steps(CHECK_CONTEXT& context) {
  int errors = 0;
  for (const PENDING_JUMP& jump : context.pending_jumps)
    errors += report_error(context, DIAG_KSL1034, jump.line, {{"name", name_text(jump.name)}});
  context.pending_jumps.clear();
  return errors;
}

int check_method(COMPILER_CONTEXT& compiler, MODULE& module, METHOD* method, bool emit) {
  const bool automaton = method->kind == METHOD_AUTO;
  if (!method->body && !(automaton && method->owner_type()->automaton == method)) return 0;
  CODE& code = scratch_code(compiler);
  CHECK_CONTEXT& context = body_context(compiler, module, code, emit);
  context.method = method;
  if (method->kind == METHOD_FUNCTION)
    context.qualifier = method->owner_namespace();
  else
    context.type = method->owner_type();

  int errors =
      automaton ? check_automaton_content(context, method) : evaluate(context, method->body);
  if (errors == 0) errors = report_unknown_steps(context);
  if (errors == 0) errors = run_post_pass(compiler, module, code, relax_table_of(method));
  keep_code(code, method->code);
  return errors;
}

// Field initialisers, in field-list order, each checked as the declaration of a
// variable of the field's type.
int check_field_initialisers(COMPILER_CONTEXT& compiler, MODULE& module, TYPE* type,
                             int module_errors) {
  int errors = 0;
  for (FIELD& field : type->fields) {
    if (!field.initialiser) continue;
    CODE& code = scratch_code(compiler);
    CHECK_CONTEXT& context = body_context(compiler, module, code, module_errors + errors == 0);
    context.type = type;
    context.qualifier = type->name_space;
    int field_errors = evaluate(context, field.initialiser);
    if (field_errors == 0)
      field_errors = check_assignment(context, ASSIGN_DECLARATION, field.line, "=", field.type,
                                      context.result, nullptr);
    errors += field_errors;
    if (module_errors + errors == 0) {
      run_post_pass(compiler, module, code, nullptr);
      if (!code.empty()) code.back().used = true;  // the value the constructor stores
      keep_code(code, field.code);
    }
  }
  return errors;
}

}  // namespace

int check_bodies(COMPILER_CONTEXT& compiler, MODULE& module) {
  std::vector<MODULE_MEMBER*> members;
  for (MODULE_MEMBER* member = module.members; member; member = member->next)
    members.push_back(member);
  int errors = 0;
  for (auto member = members.rbegin(); member != members.rend(); ++member) {
    if ((*member)->kind == MEMBER_METHOD)
      errors += check_method(compiler, module, (*member)->method(), errors == 0);
    else if ((*member)->kind == MEMBER_TYPE)
      errors += check_field_initialisers(compiler, module, (*member)->type(), errors);
  }
  return errors;
}
