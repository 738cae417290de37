// Operators: assignment and the binary operators with their common check, the unary
// operators, increments, `&&` / `||` (lowered to conditionals), `?:`, typeof, sizeof.
#include <string_view>
#include <vector>

#include "semantic/expressions.h"
#include "semantic/lookup.h"

namespace {

// One row per operator. The texts must match the spellings tested in is_arithmetic, is_ordering
// and check_operands, since the operand rules are picked by text and not by node kind.
// `comparison` makes apply_binary produce a bool instead of the left operand's type.
struct BINARY_OPERATOR {
  NODE_KIND node_kind;
  const char* text;
  OPCODE opcode;
  bool comparison;
};

// A new row makes its operator part of chains at once, but an operator whose text check_operands
// does not know gets no operand rule there, only the compatibility test of check_assignment.
constexpr BINARY_OPERATOR BINARY_OPERATORS[] = {
    {NODE_ASSIGN, "=", OP_ASSIGN, false}, {NODE_ADD, "+", OP_ADD, false},
    {NODE_SUB, "-", OP_SUBTRACT, false},  {NODE_MUL, "*", OP_MULTIPLY, false},
    {NODE_DIV, "/", OP_DIVIDE, false},    {NODE_MOD, "%", OP_REMAINDER, false},
    {NODE_EQ, "==", OP_EQUAL, true},      {NODE_NE, "!=", OP_NOT_EQUAL, true},
    {NODE_LT, "<", OP_LESS, true},        {NODE_LE, "<=", OP_LESS_EQUAL, true},
    {NODE_GT, ">", OP_GREATER, true},     {NODE_GE, ">=", OP_GREATER_EQUAL, true},
};

// A kind without a row gets the `=` row and not an error, so a caller that is unsure of the kind
// must compare the node_kind it gets back, as is_chain_operator does.
const BINARY_OPERATOR& binary_operator(int node_kind) {
  for (const BINARY_OPERATOR& op : BINARY_OPERATORS)
    if (op.node_kind == node_kind) return op;
  return BINARY_OPERATORS[0];
}

bool is_arithmetic(std::string_view op) {
  return op == "+" || op == "-" || op == "*" || op == "/" || op == "%";
}
bool is_ordering(std::string_view op) { return op == "<" || op == "<=" || op == ">" || op == ">="; }

// Operands C applies arithmetic to: scalars; `%` takes no floating operand.
bool arithmetic_operand(const TYPE_REF& r, std::string_view op) {
  // A nonzero rank is refused before the element kind is looked at, so an array of integers is no
  // arithmetic operand though its target kind is TYPE_INTEGER.
  if (r.rank != 0) return false;
  int kind = target_kind(r);
  if (kind == TYPE_FLOAT) return op != "%";
  return kind == TYPE_BOOL || kind == TYPE_CHAR || kind == TYPE_INTEGER;
}

// Operands C compares: no struct values, and void is no value at all.
bool comparable_operand(const TYPE_REF& r) {
  return !is_struct_value(r) && !(r.rank == 0 && target_kind(r) == TYPE_VOID);
}

// Splits the two ways an operand can fail to be a value: a type name used as an operand gets
// KSL1022, anything else gets KSL1023, which also names the operator.
int value_required(CHECK_CONTEXT& context, int line, std::string_view op, const TYPE_REF& r) {
  if (r.category == REF_TYPE)
    return report_error(context, DIAG_KSL1022, line, {{"name", text_of(r)}});
  return report_error(context, DIAG_KSL1023, line, {{"op", std::string(op)}, {"name", text_of(r)}});
}

int illegal_operand(CHECK_CONTEXT& context, int line, std::string_view op, const TYPE_REF& r) {
  return report_error(context, DIAG_KSL1023, line, {{"op", std::string(op)}, {"name", text_of(r)}});
}

// The operand rules of the operators themselves (beyond compatibility).
int check_operands(CHECK_CONTEXT& context, int line, std::string_view op, const TYPE_REF& left,
                   const TYPE_REF& right) {
  // The left operand is tested first and the first failure returns, so one operator reports at
  // most one bad operand here. `=` matches none of these groups and passes straight through to the
  // caller's compatibility test.
  if (is_arithmetic(op)) {
    if (!arithmetic_operand(left, op)) return illegal_operand(context, line, op, left);
    if (!arithmetic_operand(right, op)) return illegal_operand(context, line, op, right);
  }
  if (is_ordering(op) && is_reference(left)) return illegal_operand(context, line, op, left);
  if (is_ordering(op) || op == "==" || op == "!=") {
    if (!comparable_operand(left)) return illegal_operand(context, line, op, left);
    if (!comparable_operand(right)) return illegal_operand(context, line, op, right);
  }
  return 0;
}

// A user operator "=" of the left's type taking the right, searched from the last method.
METHOD* user_assignment(const TYPE_REF& left, const TYPE_REF& right) {
  int kind = target_kind(left);
  if (left.rank != 0 || (kind != TYPE_STRUCT && kind != TYPE_AUTO && kind != TYPE_EVENT))
    return nullptr;
  // Assigning the very same type is left to the built-in assignment, so a user operator is not
  // consulted for it.
  if (right.rank == left.rank && right.target == left.target) return nullptr;
  const NAME_ID assign = intern("=");
  std::vector<METHOD*> methods = type_methods(*left.type(), assign);
  // The first match from the back wins. There is no ranking by closeness, so the order of the
  // methods decides between two overloads that both accept the right operand.
  for (auto m = methods.rbegin(); m != methods.rend(); ++m) {
    const METHOD& candidate = **m;
    if (candidate.kind == METHOD_OPERATOR && candidate.params.size() == 1 &&
        compatible(candidate.params[0].type, right))
      return *m;
  }
  return nullptr;
}

bool is_boolean_value(const TYPE_REF& r) { return is_value(r) && is_boolean(r); }

OPCODE increment_opcode(NODE_KIND kind) {
  switch (kind) {
    case NODE_PRE_INC: return OP_PRE_INCREMENT;
    case NODE_PRE_DEC: return OP_PRE_DECREMENT;
    case NODE_POST_INC: return OP_POST_INCREMENT;
    default: return OP_POST_DECREMENT;
  }
}

// Checks the operand's type only. The caller has already made sure that it is a value, and the
// default branch serves the remaining kind, the bitwise complement, which needs an integral
// operand.
int unary_rule(CHECK_CONTEXT& context, NODE* node, const TYPE_REF& x, int line) {
  switch (node->kind) {
    case NODE_NEG: return is_numeric(x) ? 0 : illegal_operand(context, line, "-", x);
    case NODE_PLUS: return is_numeric(x) ? 0 : illegal_operand(context, line, "+", x);
    case NODE_NOT:
      return is_boolean(x) ? 0
                           : report_error(context, DIAG_KSL1032, line,
                                          {{"name2", "!"}, {"name", text_of(x)}});
    default:
      return is_integral(x) ? 0 : report_error(context, DIAG_KSL1020, line, {{"name", text_of(x)}});
  }
}

// The outcome of the two branches of `?:`, or an error.
int conditional_outcome(CHECK_CONTEXT& context, NODE* first, const TYPE_REF& a, NODE* second,
                        const TYPE_REF& b, TYPE_REF* outcome) {
  if (!is_value(a)) return report_error(context, DIAG_KSL1022, first->line, {{"name", text_of(a)}});
  if (!is_value(b))
    return report_error(context, DIAG_KSL1022, second->line, {{"name", text_of(b)}});
  // A branch that reads an `inout` or `out` parameter gives a value of the parameter's
  // type: the by-reference flag says how the parameter is passed, not what the branch is.
  TYPE_REF a_value = a, b_value = b;
  a_value.by_reference = b_value.by_reference = 0;
  // Branches must have the same type, except that `null` takes the type of a reference in the
  // other branch: with an object `b`, `c ? null : b` has the type of `b`. No other conversion is
  // tried.
  if (same_type(a_value, b_value))
    *outcome = a_value;
  else if (is_null(a) && is_reference(b))
    *outcome = b;
  else if (is_reference(a) && is_null(b))
    *outcome = a;
  else
    return report_error(context, DIAG_KSL1024, first->line,
                        {{"op", "?:"}, {"name", text_of(a)}, {"name2", text_of(b)}});
  // A variable in a branch loses its storage here, so `(c ? a : b) = x` fails the REF_VARIABLE
  // test of check_assignment.
  outcome->category = REF_VALUE;
  return 0;
}

}  // namespace

// Runs in stages: both sides must be values, then the rules of the operator itself, then
// compatibility. With a kind other than ASSIGN_OPERATOR, `left` is just the target type, so its
// category and the operand rules are not tested.
int check_assignment(CHECK_CONTEXT& context, ASSIGN_CHECK kind, int line, std::string_view op,
                     const TYPE_REF& left, const TYPE_REF& right, METHOD** chosen_operator) {
  // Cleared before any return, so the caller reads null unless a user operator was really chosen.
  if (chosen_operator) *chosen_operator = nullptr;
  int errors = 0;
  // Both sides are tested before returning, so one pass reports a bad left and a bad right operand
  // together.
  if (kind == ASSIGN_OPERATOR && !is_value(left)) errors += value_required(context, line, op, left);
  if (!is_value(right)) errors += value_required(context, line, op, right);
  if (errors) return errors;
  if (kind == ASSIGN_OPERATOR) {
    if (op == "=") {
      if (left.category != REF_VARIABLE) return report_error(context, DIAG_KSL1014, line);
      // Must come before the compatibility test: a user operator can accept a right operand that
      // the built-in assignment would refuse, and finding one settles the check.
      if (METHOD* user = user_assignment(left, right)) {
        if (chosen_operator) *chosen_operator = user;
        return 0;
      }
    }
    if (int e = check_operands(context, line, op, left, right)) return e;
  }
  if (!compatible(left, right))
    return report_error(
        context, DIAG_KSL1024, line,
        {{"op", std::string(op)}, {"name", text_of(left)}, {"name2", text_of(right)}});
  return 0;
}

namespace {

// The operators of a chain: binary operators other than `=`, which are left-associative,
// so `a + b + c + d` nests along its left operands.
bool is_chain_operator(const NODE* node) {
  // The comparison of kinds is needed because binary_operator answers with the `=` row for a kind
  // it does not list, such as a name or a call.
  return node && node->kind != NODE_ASSIGN && binary_operator(node->kind).node_kind == node->kind;
}

// One operator of a chain, its left operand already checked (its type in `left`, its
// value the instruction `left_value`): checks the right operand and the pair.
int apply_binary(CHECK_CONTEXT& context, NODE* node, TYPE_REF left, int left_value) {
  // `left` and `left_value` are passed in as copies because evaluating the right operand
  // overwrites context.result and moves the last value on.
  const BINARY_OPERATOR& op = binary_operator(node->kind);
  NODE* left_node = node->child;
  NODE* right_node = left_node ? left_node->next : nullptr;
  if (int errors = evaluate(context, right_node)) return errors;
  TYPE_REF right = context.result;
  int right_value = last_value(context);
  METHOD* chosen = nullptr;
  if (int e = check_assignment(context, ASSIGN_OPERATOR, node->line, op.text, left, right, &chosen))
    return e;
  // The result of an operator is a value, never storage (C cannot assign to it).
  context.result =
      op.comparison ? value_ref(builtin(context, BUILTIN_BOOL)) : with_category(left, REF_VALUE);
  // `chosen` is null except for an `=` resolved to a user operator, so the method field is what
  // tells that case from a plain assignment.
  emit(context, instruction(op.opcode, left_node->line, context.result, {left_value, right_value},
                            0, chosen));
  return 0;
}

}  // namespace

// A chain is not a nest: its operators are checked in a loop, innermost first, so a chain
// of any length costs one level of the nesting limit, not one per operator.
int evaluate_binary(CHECK_CONTEXT& context, NODE* node) {
  // For `a + b + c` the chain holds the outer `+`, then the inner one. `a` is evaluated once, then
  // the reversed loop applies `+ b` and `+ c`, each result being the next left operand. Only the
  // first entry can be an assignment, and then the walk stops at once.
  std::vector<NODE*> chain{node};
  while (chain.back()->kind != NODE_ASSIGN && is_chain_operator(chain.back()->child))
    chain.push_back(chain.back()->child);
  if (int errors = evaluate(context, chain.back()->child)) return errors;
  for (auto op = chain.rbegin(); op != chain.rend(); ++op) {
    TYPE_REF left = context.result;
    if (int errors = apply_binary(context, *op, left, last_value(context))) return errors;
  }
  return 0;
}

int evaluate_increment(CHECK_CONTEXT& context, NODE* node) {
  NODE* operand = node->child;
  if (int errors = evaluate(context, operand)) return errors;
  TYPE_REF x = context.result;
  int value = last_value(context);
  const char* text = node->kind == NODE_PRE_INC || node->kind == NODE_POST_INC ? "++" : "--";
  // Type comes before storage: `5++` passes this test and fails the next one with KSL1021.
  if (!is_integral(x)) return report_error(context, DIAG_KSL1020, operand->line, {{"name", text}});
  if (x.category != REF_VARIABLE)
    return report_error(context, DIAG_KSL1021, operand->line, {{"name", text}});
  context.result = with_category(x, REF_VALUE);
  emit(context, instruction(increment_opcode(node->kind), node->line, context.result, {value}));
  return 0;
}

int evaluate_unary(CHECK_CONTEXT& context, NODE* node) {
  NODE* operand = node->child;
  // Has to precede the evaluation of the operand: 2147483648 alone exceeds the largest int,
  // 2147483647, and evaluate_literal would report KSL1068. Caught here, `-2147483648` becomes one
  // literal with no OP_NEGATE.
  if (node->kind == NODE_NEG && is_most_negative_literal(operand))
    return evaluate_most_negative_literal(context, node);
  if (int errors = evaluate(context, operand)) return errors;
  TYPE_REF x = context.result;
  int value = last_value(context);
  if (!is_value(x))
    return report_error(context, DIAG_KSL1022, operand->line, {{"name", text_of(x)}});
  if (int e = unary_rule(context, node, x, operand->line)) return e;
  context.result = with_category(x, REF_VALUE);
  OPCODE opcode = node->kind == NODE_NEG       ? OP_NEGATE
                  : node->kind == NODE_NOT     ? OP_NOT
                  : node->kind == NODE_BIT_NOT ? OP_COMPLEMENT
                                               : OPCODE{};
  // Opcodes start at 1, so zero means nothing to emit. That is the case of unary plus, where the
  // operand's own instruction remains the value.
  if (opcode) emit(context, instruction(opcode, node->line, context.result, {value}));
  return 0;
}

// `a || b` is emitted as `a ? true : b` and `a && b` as `a ? b : false`. The right operand's
// instructions must therefore land inside their branch, which is why `||` emits its literal and
// OP_COND_ELSE before evaluating the right side, and `&&` afterwards.
int evaluate_logical(CHECK_CONTEXT& context, NODE* node) {
  bool is_or = node->kind == NODE_OR;
  const char* text = is_or ? "||" : "&&";
  NODE* left_node = node->child;
  if (int errors = evaluate(context, left_node)) return errors;
  if (!is_boolean_value(context.result))
    return report_error(context, DIAG_KSL1032, left_node->line,
                        {{"name", text}, {"name2", text_of(context.result)}});
  TYPE_REF boolean = value_ref(builtin(context, BUILTIN_BOOL));
  int line = node->line;
  int begin = emit(context, instruction(OP_COND_BEGIN, line, boolean, {last_value(context)}));
  int otherwise = -1;
  if (is_or) {
    int literal =
        emit(context, instruction(OP_LITERAL, line, boolean, {}, context.compiler->names.true_));
    otherwise = emit(context, instruction(OP_COND_ELSE, line, boolean, {begin, literal}));
  }
  NODE* right_node = left_node->next;
  if (int errors = evaluate(context, right_node)) return errors;
  if (!is_boolean_value(context.result))
    return report_error(context, DIAG_KSL1032, left_node->line,
                        {{"name", text}, {"name2", text_of(context.result)}});
  int right = last_value(context);
  if (is_or) {
    emit(context, instruction(OP_COND_END, line, boolean, {otherwise, right}));
  } else {
    otherwise = emit(context, instruction(OP_COND_ELSE, line, boolean, {begin, right}));
    int literal =
        emit(context, instruction(OP_LITERAL, line, boolean, {}, context.compiler->names.false_));
    emit(context, instruction(OP_COND_END, line, boolean, {otherwise, literal}));
  }
  // Replaces what the right operand left in context.result, so the outcome is a plain bool value
  // even when that operand was a variable.
  context.result = boolean;
  return 0;
}

int evaluate_conditional(CHECK_CONTEXT& context, NODE* node) {
  NODE* condition = node->child;
  NODE* first = condition->next;
  NODE* second = first ? first->next : nullptr;
  int errors = evaluate(context, condition);
  if (errors) return errors;
  // A condition of the wrong type does not stop the check: both branches are still evaluated so
  // that their errors are reported too, and the count is returned before the outcome is worked
  // out.
  if (!is_boolean_value(context.result))
    errors += report_error(context, DIAG_KSL1032, condition->line,
                           {{"name", "?:"}, {"name2", text_of(context.result)}});
  int line = node->line;
  int begin = emit(context, instruction(OP_COND_BEGIN, line, TYPE_REF{}, {last_value(context)}));
  if (int e = evaluate(context, first)) return errors + e;
  TYPE_REF a = context.result;
  int otherwise = emit(context, instruction(OP_COND_ELSE, line, a, {begin, last_value(context)}));
  if (int e = evaluate(context, second)) return errors + e;
  TYPE_REF b = context.result;
  int second_value = last_value(context);
  if (errors) return errors;
  TYPE_REF outcome;
  if (int e = conditional_outcome(context, first, a, second, b, &outcome)) return e;
  // OP_COND_BEGIN went out with an empty descriptor because the type is known only after both
  // branches. It is reached by index, since instructions added meanwhile can reallocate the
  // vector, and a negative index means there is nothing to patch.
  if (begin >= 0) (*context.code)[begin].descriptor = outcome;
  emit(context, instruction(OP_COND_END, line, outcome, {otherwise, second_value}));
  context.result = outcome;
  return 0;
}

int evaluate_typeof(CHECK_CONTEXT& context, NODE* node) {
  NODE* operand = node->child;
  if (int errors = evaluate_without_code(context, operand)) return errors;
  // So typeof accepts a type as well as a value, and either way leaves a type in context.result
  // without emitting an instruction of its own.
  if (!is_value(context.result)) return 0;  // a type stays what it is
  if (is_null(context.result))
    return report_error(context, DIAG_KSL1053, operand->line, {{"name", text_of(context.result)}});
  // The type of a value; an inout parameter's flag belongs to the parameter, not the type.
  context.result.category = REF_TYPE;
  context.result.by_reference = 0;
  return 0;
}

int evaluate_sizeof(CHECK_CONTEXT& context, NODE* node) {
  NODE* operand = node->child;
  if (int errors = evaluate_without_code(context, operand)) return errors;
  TYPE_REF measured = context.result;
  if (!has_type(measured))
    return report_error(context, DIAG_KSL1022, operand->line, {{"name", text_of(measured)}});
  context.result = value_ref(builtin(context, BUILTIN_INT));
  // The measured type travels in the descriptor, where other operators put their result type. The
  // int result is held only in context.result, and there are no operands because the expression
  // itself is not run.
  emit(context, instruction(OP_SIZE_OF, node->line, measured));
  return 0;
}
