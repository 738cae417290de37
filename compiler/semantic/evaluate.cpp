// The dispatcher of the recursive evaluation, the emission primitive and the reporting
// helpers shared by the declaration passes and the checkers.
#include "semantic/evaluate.h"

#include <pthread.h>

#include <algorithm>

#include "semantic/expressions.h"
#include "semantic/statements.h"

namespace {

// The recursion is as deep as the source nests. Two guards keep it from overflowing
// the stack: the named depth limit, and the room left on the run's stack, measured once
// per run (EVALUATION_DEPTH; a deep nest on a small stack stops early, cleanly).
constexpr size_t STACK_RESERVE = 256 * 1024;  // kept free for the handlers and reports

char* find_stack_floor() {
  pthread_attr_t attributes;
  void* base = nullptr;
  size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return nullptr;
  pthread_attr_getstack(&attributes, &base, &size);
  pthread_attr_destroy(&attributes);
  if (!base || size <= STACK_RESERVE) return nullptr;
  return static_cast<char*>(base) + STACK_RESERVE;
}

class DEPTH_GUARD {
 public:
  explicit DEPTH_GUARD(EVALUATION_DEPTH& state) : depth_state(state) {
    if (depth_state.depth++ == 0) {
      // Measuring reads /proc/self/maps on the main thread: far too slow per statement.
      if (!depth_state.floor_known) {
        depth_state.stack_floor = find_stack_floor();
        depth_state.floor_known = true;
      }
      depth_state.reported = false;
      depth_state.unshown = 0;
    }
  }
  ~DEPTH_GUARD() { --depth_state.depth; }
  bool outermost() const { return depth_state.depth == 1; }
  bool exceeded() const {
    // The frame, not a local: under AddressSanitizer's use-after-return detection locals
    // live on a separate heap stack, far from the thread's own.
    auto* frame = static_cast<char*>(__builtin_frame_address(0));
    return depth_state.depth > MAX_NESTING_DEPTH ||
           (depth_state.stack_floor && frame < depth_state.stack_floor);
  }

 private:
  EVALUATION_DEPTH& depth_state;
};

// Every enclosing handler returns the count of its failed operand without checks of its
// own. Handlers that go on with the siblings of a failed part (the statements of a
// block, the arguments of a call) reach the limit again at the same depth: those trips
// fail their part too, but the nest is shown by its first line only, and the outermost
// evaluation takes them out of its count again.
int report_too_deep(CHECK_CONTEXT& context, NODE* node) {
  EVALUATION_DEPTH& depth_state = context.compiler->checker.depth;
  ++depth_state.trips;
  if (depth_state.reported) {
    ++depth_state.unshown;
    return 1;
  }
  depth_state.reported = true;
  context.compiler->diagnostics.report(DIAG_NESTED_TOO_DEEPLY, node->line);
  return 1;
}

int dispatch(CHECK_CONTEXT& context, NODE* node) {
  switch (node->kind) {
    case NODE_NAME: return evaluate_name(context, node);
    case NODE_MEMBER: return evaluate_member(context, node);
    case NODE_GLOBAL:
      context.result = TYPE_REF{REF_NAMESPACE, 0, 0, context.compiler->global_namespace};
      return 0;
    case NODE_THIS: return evaluate_this(context, node);
    case NODE_EVENT: return evaluate_event(context, node);
    case NODE_INDEX: return evaluate_index(context, node);
    case NODE_CALL: return evaluate_call(context, node);
    case NODE_NEW: return evaluate_new(context, node);
    case NODE_NEW_ARRAY: return evaluate_new_array(context, node);
    case NODE_CAST: return evaluate_cast(context, node);
    case NODE_TYPEOF: return evaluate_typeof(context, node);
    case NODE_SIZEOF: return evaluate_sizeof(context, node);
    case NODE_PRE_INC:
    case NODE_PRE_DEC:
    case NODE_POST_INC:
    case NODE_POST_DEC: return evaluate_increment(context, node);
    case NODE_NEG:
    case NODE_PLUS:
    case NODE_NOT:
    case NODE_BIT_NOT: return evaluate_unary(context, node);
    case NODE_ASSIGN:
    case NODE_ADD:
    case NODE_SUB:
    case NODE_MUL:
    case NODE_DIV:
    case NODE_MOD:
    case NODE_EQ:
    case NODE_NE:
    case NODE_LT:
    case NODE_LE:
    case NODE_GT:
    case NODE_GE: return evaluate_binary(context, node);
    case NODE_AND:
    case NODE_OR: return evaluate_logical(context, node);
    case NODE_CONDITIONAL: return evaluate_conditional(context, node);
    case NODE_NULL:
    case NODE_BOOL:
    case NODE_CHAR:
    case NODE_STRING:
    case NODE_INT:
    case NODE_FLOAT:
    case NODE_DOUBLE: return evaluate_literal(context, node);
    default:
      if (is_statement_kind(node->kind)) return evaluate_statement(context, node);
      // Declarations never reach an expression position; they denote nothing.
      context.result = value_ref(builtin(context, BUILTIN_VOID));
      return 0;
  }
}

}  // namespace

int evaluate(CHECK_CONTEXT& context, NODE* node) {
  if (!node) {
    context.result = value_ref(builtin(context, BUILTIN_VOID));
    return 0;
  }
  EVALUATION_DEPTH& depth = context.compiler->checker.depth;
  DEPTH_GUARD guard(depth);
  if (guard.exceeded()) return report_too_deep(context, node);
  int errors = dispatch(context, node);
  if (guard.outermost() && depth.unshown) errors = std::max(1, errors - depth.unshown);
  return errors;
}

int nesting_limit_trips(const CHECK_CONTEXT& context) {
  return context.compiler->checker.depth.trips;
}

int evaluate_without_code(CHECK_CONTEXT& context, NODE* node) {
  bool saved = context.emit;
  context.emit = false;
  int errors = evaluate(context, node);
  context.emit = saved;
  return errors;
}

int emit(CHECK_CONTEXT& context, INSTRUCTION instruction) {
  if (!context.emit || !context.code) return -1;
  context.code->push_back(std::move(instruction));
  return int(context.code->size()) - 1;
}

int last_value(const CHECK_CONTEXT& context) {
  if (!context.emit || !context.code) return -1;
  return int(context.code->size()) - 1;
}

std::vector<NODE*> source_order(NODE* chain) {
  std::vector<NODE*> nodes;
  for (NODE* n = chain; n; n = n->next) nodes.push_back(n);
  std::reverse(nodes.begin(), nodes.end());
  return nodes;
}

SOURCE_ORDER::SOURCE_ORDER(COMPILER_CONTEXT& compiler, NODE* chain)
    : buffer_(compiler.checker.walk_buffer), first_(buffer_.size()) {
  for (NODE* n = chain; n; n = n->next) buffer_.push_back(n);
  last_ = buffer_.size();
}

SOURCE_ORDER::~SOURCE_ORDER() { buffer_.resize(first_); }

SOURCE_ORDER::ITERATOR SOURCE_ORDER::begin() const { return ITERATOR(&buffer_, last_); }

SOURCE_ORDER::ITERATOR SOURCE_ORDER::end() const { return ITERATOR(&buffer_, first_); }

int report_error(COMPILER_CONTEXT& compiler, int index, int line, DIAG_VALUES values) {
  for (const auto& [name, value] : values) compiler.diagnostics.set(name, value);
  compiler.diagnostics.report(index, line);
  return 1;
}

int report_error(CHECK_CONTEXT& context, int index, int line, DIAG_VALUES values) {
  return report_error(*context.compiler, index, line, values);
}

void report_declaration_note(COMPILER_CONTEXT& compiler, const std::string& name, MODULE* module,
                             int line) {
  // Built-in types and implicit members have no declaration to point at.
  if (!module) return;
  compiler.diagnostics.set("name", name);
  compiler.diagnostics.report_note(DIAG_KSL_SEEDECL_INFO, module, line);
}
