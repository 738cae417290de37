// Automaton constructs: steps (step, loop, fixed, subauto) and their labels, goto, the
// three relax forms, and the relax stack of an automaton method.
#include <algorithm>

#include "semantic/declarations.h"
#include "semantic/statement_support.h"
#include "semantic/statements.h"

namespace {

bool in_automaton_method(const CHECK_CONTEXT& context) {
  return context.method && context.method->kind == METHOD_AUTO;
}

// A step name may appear once per step scope.
int check_step_name(CHECK_CONTEXT& context, NODE* node) {
  if (node->name == EMPTY_NAME || context.step_scopes.empty()) return 0;
  for (const STEP_LABEL& label : context.step_scopes.back()) {
    if (label.name != node->name) continue;
    const std::string& name = name_text(node->name);
    report_error(context, DIAG_KSL1016, node->line, {{"name", name}});
    report_declaration_note(compiler_of(context), name, label.module, label.line);
    return 1;
  }
  return 0;
}

// A named step is a jump target from here on, and the target of every goto or relax
// that named it before it was seen.
void declare_step_label(CHECK_CONTEXT& context, NODE* node, int start) {
  if (node->name == EMPTY_NAME) return;
  if (context.step_scopes.empty()) context.step_scopes.emplace_back();
  context.step_scopes.back().push_back(STEP_LABEL{node->name, start, context.module, node->line});
  auto& pending = context.pending_jumps;
  for (auto jump = pending.begin(); jump != pending.end();) {
    if (jump->kind == JUMP_TO_STEP && jump->name == node->name) {
      add_jump_target(context, jump->index, start);
      jump = pending.erase(jump);
    } else {
      ++jump;
    }
  }
}

// The step's block: break leaves it, repeat and a plain relax resume at its start,
// continue belongs to loops only.
int check_step_block(CHECK_CONTEXT& context, NODE* node, int start) {
  NESTED_JUMPS nested(context, ALLOW_BREAK | ALLOW_REPEAT);
  context.step_scopes.emplace_back();
  int errors = evaluate(context, node->child);
  context.step_scopes.pop_back();
  int exit = -1;
  if (errors == 0 && context.emit) {
    if (node->kind == NODE_LOOP) {
      add_jump_target(context, emit_jump(context, OP_GOTO, node->line), start);
    } else if (node->kind == NODE_FIXED) {
      // A fixed block ends each activation and starts over at the next one.
      add_jump_target(context, emit_jump(context, OP_RELAX, node->line), start);
    }
    exit = emit_label(context, node->line);
  }
  nested.settle(JUMP_BREAK | JUMP_REPEAT, exit, -1, start);
  return errors;
}

}  // namespace

int check_step(CHECK_CONTEXT& context, NODE* node) {
  int errors = check_step_name(context, node);
  // The relax that ends a fixed block returns from the automaton method; elsewhere
  // there is no relax word to resume from.
  if (node->kind == NODE_FIXED && node->child && !in_automaton_method(context))
    errors += report_error(context, DIAG_KSL1033, node->line, {{"name", "fixed"}});
  int start = -1;
  if (errors == 0) {
    start = emit_label(context, node->line);
    declare_step_label(context, node, start);
  }
  if (node->child) errors += check_step_block(context, node, start);
  return errors;
}

int check_goto_or_relax(CHECK_CONTEXT& context, NODE* node) {
  const bool relax = node->kind == NODE_RELAX;
  if (relax && node->name == EMPTY_NAME) {
    // Plain relax: resume at the start of the enclosing step of the automaton body.
    bool allowed = (context.statement_flags & ALLOW_REPEAT) && context.method &&
                   context.method->name == compiler_of(context).names.auto_;
    if (!allowed) return report_error(context, DIAG_KSL1033, node->line, {{"name", "relax"}});
    int jump = emit_jump(context, OP_RELAX, node->line);
    context.pending_jumps.push_back(PENDING_JUMP{JUMP_REPEAT, jump, EMPTY_NAME, node->line});
    return 0;
  }
  if (relax && !in_automaton_method(context))
    return report_error(context, DIAG_KSL1033, node->line, {{"name", "relax"}});
  int jump = emit_jump(context, relax ? OP_RELAX : OP_GOTO, node->line);
  bool found = false;
  for (auto scope = context.step_scopes.rbegin(); scope != context.step_scopes.rend(); ++scope) {
    for (const STEP_LABEL& label : *scope) {
      if (label.name != node->name) continue;
      add_jump_target(context, jump, label.index);
      found = true;
    }
  }
  if (!found)
    context.pending_jumps.push_back(PENDING_JUMP{JUMP_TO_STEP, jump, node->name, node->line});
  return 0;
}

// relax step; : resume right after the statement.
int check_relax_step(CHECK_CONTEXT& context, NODE* node) {
  if (!in_automaton_method(context))
    return report_error(context, DIAG_KSL1033, node->line, {{"name", "relax"}});
  int jump = emit_jump(context, OP_RELAX, node->line);
  add_jump_target(context, jump, emit_label(context, node->line));
  return 0;
}

namespace {

// KSL1055, reported in the name of the module that declares the automaton's type.
void report_relax_recursion(COMPILER_CONTEXT& compiler, TYPE* owner, const INSTRUCTION& variable) {
  DIAGNOSTICS& diagnostics = compiler.diagnostics;
  auto saved = diagnostics.variables.find("info");
  bool had_info = saved != diagnostics.variables.end();
  std::string info = had_info ? saved->second : std::string();
  if (owner->module) diagnostics.set("info", owner->module->display_name);
  diagnostics.set("name", name_text(variable.name));
  diagnostics.report(DIAG_KSL1055, variable.line);
  diagnostics.set("name", name_text(variable.descriptor.type()->name));
  diagnostics.report_note(DIAG_KSL_SEEDECL_INFO, owner->module, owner->line);
  if (had_info)
    diagnostics.set("info", info);
  else
    diagnostics.variables.erase("info");
}

void store_relax_stack_size(TYPE* type, METHOD* method, int size) {
  if (type->automaton == method) {
    type->relax_stack_size = size;
    return;
  }
  for (SUBAUTO& subauto : type->subautos)
    if (subauto.method == method) subauto.relax_stack_size = size;
}

}  // namespace

int relax_stack_size(COMPILER_CONTEXT& compiler, TYPE* type, METHOD* method) {
  // Sibling blocks reuse the same bytes: a block close restores the offset its open saved.
  int offset = 0;
  int largest = 0;
  std::vector<int> saved;
  for (const INSTRUCTION& instruction : method->code) {
    switch (instruction.opcode) {
      case OP_BLOCK_OPEN: saved.push_back(offset); break;
      case OP_BLOCK_CLOSE:
        largest = std::max(largest, offset);
        if (!saved.empty()) {
          offset = saved.back();
          saved.pop_back();
        }
        break;
      case OP_RELAX_LOCAL: {
        const TYPE_REF& variable = instruction.descriptor;
        if (is_reference(variable)) {
          offset += 8;
          break;
        }
        TYPE* variable_type = variable.type();
        // A size still being computed means the type holds itself through its relax
        // stack; one that fails to compute has reported its own recursion.
        if (variable_type->size == -1) {
          report_relax_recursion(compiler, type, instruction);
          return -1;
        }
        if (variable_type->size == 0 && compute_type_size(compiler, *variable_type) != 0) return -1;
        int size = variable_type->size;
        offset += size;
        break;
      }
      // No block, nothing held in the relax stack.
      case OP_LABEL:
      case OP_GOTO:
      case OP_RELAX:
      case OP_LOCAL:
      case OP_CALL:
      case OP_METHOD_CALL:
      case OP_CONSTRUCT:
      case OP_OUT_CALL:
      case OP_VARIABLE:
      case OP_LITERAL:
      case OP_THIS:
      case OP_MEMBER:
      case OP_PRE_INCREMENT:
      case OP_PRE_DECREMENT:
      case OP_POST_INCREMENT:
      case OP_POST_DECREMENT:
      case OP_NEW_ARRAY:
      case OP_NEW_OBJECT:
      case OP_ARRAY_LENGTH:
      case OP_ARRAY_INDEX:
      case OP_STRING_INDEX:
      case OP_ASSIGN:
      case OP_ADD:
      case OP_SUBTRACT:
      case OP_MULTIPLY:
      case OP_DIVIDE:
      case OP_REMAINDER:
      case OP_NEGATE:
      case OP_NOT:
      case OP_COMPLEMENT:
      case OP_OR:
      case OP_AND:
      case OP_EQUAL:
      case OP_NOT_EQUAL:
      case OP_LESS:
      case OP_LESS_EQUAL:
      case OP_GREATER:
      case OP_GREATER_EQUAL:
      case OP_CAST:
      case OP_IF:
      case OP_ELSE:
      case OP_ON_EVENT:
      case OP_COND_BEGIN:
      case OP_COND_ELSE:
      case OP_COND_END:
      case OP_SIZE_OF:
      case OP_RETURN:
      case OP_SEND:
      case OP_POST:
      case OP_CURRENT_EVENT:
      case OP_SUBSCRIBE_QUEUED:
      case OP_SUBSCRIBE:
      case OP_UNSUBSCRIBE: break;
    }
  }
  largest = std::max(largest, offset);
  store_relax_stack_size(type, method, largest);
  return largest;
}
