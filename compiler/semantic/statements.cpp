// Blocks, local declarations, if, the three loops, break / continue / repeat and return,
// and the dispatch of every statement kind.
#include "semantic/statements.h"

#include "semantic/lookup.h"
#include "semantic/statement_support.h"

namespace {

// "{" statements "}": its own locals and step scope; the close only when it checked.
int check_block(CHECK_CONTEXT& context, NODE* block) {
  emit_op(context, OP_BLOCK_OPEN, block->line);
  int errors = 0;
  {
    LOCAL_SCOPE scope(context);
    errors = check_statements(context, block->child);
  }
  if (errors == 0) emit_op(context, OP_BLOCK_CLOSE);
  return errors;
}

// A local may not repeat a parameter or a local of any open block (fields may be
// shadowed). The parameter has no line of its own, so it gets no note.
int check_local_name(CHECK_CONTEXT& context, NODE* declarator) {
  const std::string& name = name_text(declarator->name);
  if (context.method && parameter_position(*context.method, declarator->name) >= 0)
    return report_error(context, DIAG_KSL1016, declarator->line, {{"name", name}});
  if (const LOCAL* local = context.locals.find(declarator->name)) {
    report_error(context, DIAG_KSL1016, declarator->line, {{"name", name}});
    report_declaration_note(compiler_of(context), name, context.module, local->line);
    return 1;
  }
  return 0;
}

// A usable local type: a type, not the null type, and not a plain void (which has no
// storage and no C spelling as a variable).
bool is_variable_type(const TYPE_REF& type) {
  if (type.category != REF_TYPE || !type.type()) return false;
  if (type.type()->kind == TYPE_NULL) return false;
  return !(type.rank == 0 && type.type()->kind == TYPE_VOID);
}

int evaluate_each(CHECK_CONTEXT& context, NODE* chain) {
  int errors = 0;
  for (NODE* node : SOURCE_ORDER(*context.compiler, chain)) errors += evaluate(context, node);
  return errors;
}

// One declarator: `a`, `b = e` or `c(args)`. Entered only when everything checked.
int check_declarator(CHECK_CONTEXT& context, NODE* declarator, const TYPE_REF& declared,
                     bool usable) {
  if (int errors = check_local_name(context, declarator)) return errors;
  INSTRUCTION local;
  local.opcode = OP_LOCAL;
  local.name = declarator->name;
  local.descriptor = declared;
  local.line = declarator->line;
  int errors = 0;
  if (declarator->kind == NODE_CTOR_DECLARATOR) {
    if (!usable) return evaluate_each(context, declarator->child);
    if (!is_scalar_of_kind(declared, TYPE_STRUCT))
      return report_error(context, DIAG_KSL1031, declarator->line,
                          {{"name", descriptor_text(declared)}});
    errors = find_constructor(context, declared.type(), declarator->child, declarator->line,
                              &local.method, local.operands);
  } else if (declarator->child) {
    int trips = nesting_limit_trips(context);
    errors = evaluate(context, declarator->child);
    if (errors && usable && nesting_limit_trips(context) != trips) {
      // An initialiser too deep to check is no fault of the variable: it is declared (as
      // if without one), so that its uses report nothing more.
      int index = emit(context, std::move(local));
      context.locals.declare(LOCAL{declarator->name, declared, declarator->line, index});
      return errors;
    }
    if (errors || !usable) return errors;
    int value = last_value(context);
    errors = check_assignment(context, ASSIGN_DECLARATION, declarator->line, "=", declared,
                              context.result, nullptr);
    local.operands = {value};
  }
  if (errors || !usable) return errors;
  int index = emit(context, std::move(local));
  context.locals.declare(LOCAL{declarator->name, declared, declarator->line, index});
  return 0;
}

// T a, b = e, c(args);
int check_local_declaration(CHECK_CONTEXT& context, NODE* node) {
  NODE* type_node = node->child;
  if (!type_node) return 0;
  // Fields must not shadow type names here, and a type part builds no code.
  if (int errors = evaluate_type_part(context, type_node, true)) return errors;
  TYPE_REF declared = context.result;
  int errors = 0;
  bool usable = is_variable_type(declared);
  if (!usable) {
    if (is_value(declared))
      errors += report_error(context, DIAG_KSL1007, type_node->line, {{"name", ""}});
    else
      errors += report_error(context, DIAG_KSL1015, type_node->line,
                             {{"name", descriptor_text(declared)}});
  }
  for (NODE* declarator : SOURCE_ORDER(*context.compiler, type_node->next))
    errors += check_declarator(context, declarator, declared, usable);
  return errors;
}

int check_if(CHECK_CONTEXT& context, NODE* node) {
  NODE* condition = node->child;
  NODE* then_item = condition ? condition->next : nullptr;
  NODE* else_item = then_item ? then_item->next : nullptr;
  int errors = check_condition(context, condition, "if");
  if (errors == 0) emit(context, instruction(OP_IF, node->line, {}, {last_value(context)}));
  int then_errors = evaluate(context, item_part(then_item));
  if (else_item) {
    if (errors == 0 && then_errors == 0) emit_op(context, OP_ELSE, node->line);
    errors += evaluate(context, item_part(else_item));
  }
  return errors + then_errors;
}

// The back end writes a loop as if/else around its body; the else branch is an empty
// block, then comes the exit label.
int emit_empty_else_and_exit(CHECK_CONTEXT& context, int line) {
  emit_op(context, OP_ELSE, line);
  emit_op(context, OP_BLOCK_OPEN, line);
  emit_op(context, OP_BLOCK_CLOSE, line);
  return emit_label(context, line);
}

void emit_if_on_last(CHECK_CONTEXT& context, int line) {
  emit(context, instruction(OP_IF, line, {}, {last_value(context)}));
}

// while (c) body: L_top; c; if; body with "goto L_top" before its block close; else {}
// L_exit. The back-edge goes inside the body's block so that the body's locals are
// released by the block close only on the way out, never skipped by the jump.
int check_while(CHECK_CONTEXT& context, NODE* node) {
  NODE* condition = node->child;
  NODE* body = condition ? condition->next : nullptr;
  int top = emit_label(context, node->line);
  int errors = check_condition(context, condition, "while");
  if (errors == 0) emit_if_on_last(context, node->line);
  NESTED_JUMPS nested(context, ALLOW_BREAK | ALLOW_CONTINUE);
  errors += evaluate(context, body);
  int exit = -1;
  if (errors == 0 && context.emit) {
    CODE& code = *context.code;
    INSTRUCTION back_edge = instruction(OP_GOTO, node->line, {}, {top});
    if (!code.empty() && code.back().opcode == OP_BLOCK_CLOSE)
      code.insert(code.end() - 1, back_edge);
    else
      code.push_back(back_edge);
    exit = emit_empty_else_and_exit(context, node->line);
  }
  nested.settle(JUMP_BREAK | JUMP_CONTINUE, exit, top, -1);
  return errors;
}

// do body while (c); : L_top; body; c; if; goto L_top; else {} L_exit. A continue goes
// to L_top, not to the condition. A bad condition is reported at the body's line.
int check_do(CHECK_CONTEXT& context, NODE* node) {
  NODE* body = node->child;
  NODE* condition = body ? body->next : nullptr;
  int top = emit_label(context, node->line);
  NESTED_JUMPS nested(context, ALLOW_BREAK | ALLOW_CONTINUE);
  int errors = evaluate(context, body);
  errors += check_condition(context, condition, "while", body ? body->line : NO_LINE);
  int exit = -1;
  if (errors == 0 && context.emit) {
    emit_if_on_last(context, node->line);
    int back_edge = emit_jump(context, OP_GOTO, node->line);
    add_jump_target(context, back_edge, top);
    exit = emit_empty_else_and_exit(context, node->line);
  }
  nested.settle(JUMP_BREAK | JUMP_CONTINUE, exit, top, -1);
  return errors;
}

// A for clause: empty, a declaration, or an expression.
int check_clause(CHECK_CONTEXT& context, NODE* clause) {
  return clause ? evaluate(context, clause) : 0;
}

// for (init; c; step) body: { init; L_cond; [c; if] body; [else goto L_exit]; L_step;
// [{ step }]; goto L_cond; L_exit; }. A continue goes to L_step.
int check_for(CHECK_CONTEXT& context, NODE* node) {
  NODE* init_item = node->child;
  NODE* condition_item = init_item ? init_item->next : nullptr;
  NODE* step_item = condition_item ? condition_item->next : nullptr;
  NODE* body_item = step_item ? step_item->next : nullptr;
  NODE* condition = item_part(condition_item);
  NODE* step = item_part(step_item);
  const int line = node->line;

  emit_op(context, OP_BLOCK_OPEN, line);
  LOCAL_SCOPE init_locals(context, false);
  int errors = check_clause(context, item_part(init_item));
  int condition_label = emit_label(context, line);
  if (condition) {
    int condition_errors = check_condition(context, condition, "for");
    if (condition_errors == 0) emit_if_on_last(context, line);
    errors += condition_errors;
  }
  NESTED_JUMPS nested(context, ALLOW_BREAK | ALLOW_CONTINUE);
  errors += evaluate(context, item_part(body_item));
  if (condition && errors == 0) {
    emit_op(context, OP_ELSE, line);
    int leave = emit_jump(context, OP_GOTO, line);
    context.pending_jumps.push_back(PENDING_JUMP{JUMP_BREAK, leave, EMPTY_NAME, line});
  }
  int step_label = errors == 0 ? emit_label(context, line) : -1;
  if (step) {
    if (errors == 0) emit_op(context, OP_BLOCK_OPEN, line);
    int step_errors = check_clause(context, step);
    if (errors == 0 && step_errors == 0) emit_op(context, OP_BLOCK_CLOSE, line);
    errors += step_errors;
  }
  int exit = -1;
  if (errors == 0) {
    int back_edge = emit_jump(context, OP_GOTO, line);
    add_jump_target(context, back_edge, condition_label);
    exit = emit_label(context, line);
  }
  nested.settle(JUMP_BREAK | JUMP_CONTINUE, exit, step_label, -1);
  return errors;
}

int close_for_block(CHECK_CONTEXT& context, NODE* node) {
  int errors = check_for(context, node);  // its local block is popped on return
  if (errors == 0) emit_op(context, OP_BLOCK_CLOSE, node->line);
  return errors;
}

// break, continue, repeat: a goto without target, patched by the enclosing construct.
int check_jump_statement(CHECK_CONTEXT& context, NODE* node, int flag, const char* keyword) {
  if ((context.statement_flags & flag) == 0)
    return report_error(context, DIAG_KSL1033, node->line, {{"name", keyword}});
  int jump = emit_jump(context, OP_GOTO, node->line);
  context.pending_jumps.push_back(PENDING_JUMP{flag, jump, EMPTY_NAME, node->line});
  return 0;
}

int check_return(CHECK_CONTEXT& context, NODE* node) {
  METHOD* method = context.method;
  if (!method) return report_error(context, DIAG_KSL1033, node->line, {{"name", "return"}});
  if (method->name == compiler_of(context).names.auto_)
    return report_error(context, DIAG_KSL1054, node->line, {{"name", ""}});
  INSTRUCTION returned = instruction(OP_RETURN, code_line_of(node), method->result);
  if (NODE* value = node->child) {
    if (int errors = evaluate(context, value)) return errors;
    int index = last_value(context);
    if (int errors = check_assignment(context, ASSIGN_RETURN, node->line, "return", method->result,
                                      context.result, nullptr))
      return errors;
    returned.operands = {index};
  }
  emit(context, returned);
  return 0;
}

int dispatch(CHECK_CONTEXT& context, NODE* node) {
  switch (node->kind) {
    case NODE_BLOCK: return check_block(context, node);
    case NODE_LOCAL_DECL: return check_local_declaration(context, node);
    case NODE_IF: return check_if(context, node);
    case NODE_WHILE: return check_while(context, node);
    case NODE_DO: return check_do(context, node);
    case NODE_FOR: return close_for_block(context, node);
    case NODE_BREAK: return check_jump_statement(context, node, ALLOW_BREAK, "break");
    case NODE_CONTINUE: return check_jump_statement(context, node, ALLOW_CONTINUE, "continue");
    case NODE_REPEAT: return check_jump_statement(context, node, ALLOW_REPEAT, "repeat");
    case NODE_RETURN: return check_return(context, node);
    case NODE_STEP:
    case NODE_LOOP:
    case NODE_FIXED:
    case NODE_SUBAUTO: return check_step(context, node);
    case NODE_GOTO:
    case NODE_RELAX: return check_goto_or_relax(context, node);
    case NODE_RELAX_STEP: return check_relax_step(context, node);
    case NODE_ON:
    case NODE_OTHERWISE: return check_on(context, node);
    case NODE_SEND:
    case NODE_POST: return check_send_or_post(context, node);
    case NODE_SUBSCRIBE:
    case NODE_SUBSCRIBE_POST:
    case NODE_UNSUBSCRIBE: return check_subscription(context, node);
    default: return 0;
  }
}

}  // namespace

bool is_statement_kind(NODE_KIND kind) {
  switch (kind) {
    case NODE_BLOCK:
    case NODE_LOCAL_DECL:
    case NODE_IF:
    case NODE_WHILE:
    case NODE_DO:
    case NODE_FOR:
    case NODE_BREAK:
    case NODE_CONTINUE:
    case NODE_REPEAT:
    case NODE_RETURN:
    case NODE_STEP:
    case NODE_LOOP:
    case NODE_FIXED:
    case NODE_SUBAUTO:
    case NODE_GOTO:
    case NODE_RELAX:
    case NODE_RELAX_STEP:
    case NODE_ON:
    case NODE_OTHERWISE:
    case NODE_SEND:
    case NODE_POST:
    case NODE_SUBSCRIBE:
    case NODE_SUBSCRIBE_POST:
    case NODE_UNSUBSCRIBE: return true;
    default: return false;
  }
}

int evaluate_statement(CHECK_CONTEXT& context, NODE* node) {
  if (!node) return 0;
  int errors = dispatch(context, node);
  context.result = TYPE_REF{REF_VALUE, 0, 0, compiler_of(context).builtin[BUILTIN_VOID]};
  return errors;
}

int check_statements(CHECK_CONTEXT& context, NODE* chain) {
  int errors = 0;
  for (NODE* statement : SOURCE_ORDER(*context.compiler, chain))
    errors += evaluate(context, statement);
  return errors;
}
