// Calls, construction of struct temporaries, `new`, array creation and conversions.
#include <algorithm>

#include "semantic/expressions.h"
#include "semantic/lookup.h"

namespace {

// Checks calls, `new`, array creation and casts, and emits their instructions. A call is gathered
// in one CALL: the callee's outcome fixes its form, the arguments fill its signature, lookup turns
// that signature into a METHOD, and a last check decides whether the code has the object the
// method needs. context.result holds the outcome of the latest evaluation, so what a handler needs
// later is copied out before the next child is evaluated. Errors travel back as nonzero counts.
enum CALL_FORM { CALL_CONSTRUCTION, CALL_PLAIN, CALL_BOUND, CALL_QUALIFIED };

// Filled in steps by evaluate_call. check_call_context may still change the form, so emit_call has
// to run after it.
struct CALL {
  CALL_FORM form = CALL_PLAIN;
  METHOD signature;
  METHOD* found = nullptr;
  TYPE* constructed = nullptr;  // the struct of a construction
  int object = -1;              // value of the object of a bound method
  OPERAND_LIST arguments;
};

// What a call's signature shows: "void f(int)", "void Player.score(int)", and for
// constructor searches "Point.Point(int)".
std::string signature_text(const METHOD& signature) {
  if (signature.kind != METHOD_CONSTRUCTOR) return method_text(signature);
  std::string text = type_text(signature.owner_type()) + ".";
  return text + method_text(signature);
}

// Fills everything but the parameters, which evaluate_arguments appends. The void result is a
// placeholder that evaluate_cast overwrites. The owner is untyped and must fit the kind: a
// namespace for METHOD_FUNCTION, a type otherwise.
void set_signature(CHECK_CONTEXT& context, METHOD& signature, METHOD_KIND kind, NAME_ID name,
                   void* owner) {
  signature.kind = kind;
  signature.name = name;
  signature.owner = owner;
  signature.result = TYPE_REF{REF_TYPE, 0, 0, builtin(context, BUILTIN_VOID)};
}

// Decides the form of the call from the callee's outcome.
int classify_callee(CHECK_CONTEXT& context, NODE* callee, CALL& call) {
  const TYPE_REF& f = context.result;
  if (f.category == REF_TYPE) {
    // Only a plain struct type can be called, as in `Point(1, 2)`; an array of structs has a
    // nonzero rank and is refused.
    if (f.rank != 0 || target_kind(f) != TYPE_STRUCT)
      return report_error(context, DIAG_KSL1031, callee->line, {{"name", text_of(f)}});
    call.form = CALL_CONSTRUCTION;
    call.constructed = f.type();
    set_signature(context, call.signature, METHOD_CONSTRUCTOR, f.type()->name, f.type());
    return 0;
  }
  if (f.category == REF_FUNCTION || f.category == REF_BOUND_METHOD ||
      f.category == REF_QUALIFIED_FUNCTION) {
    METHOD* m = f.method();
    call.form = f.category == REF_FUNCTION       ? CALL_PLAIN
                : f.category == REF_BOUND_METHOD ? CALL_BOUND
                                                 : CALL_QUALIFIED;
    // A method of a type is searched as METHOD_MEMBER whatever its own kind, so an out action is
    // recognised later from the found method, not from this signature.
    METHOD_KIND kind = m->kind == METHOD_FUNCTION ? METHOD_FUNCTION : METHOD_MEMBER;
    set_signature(context, call.signature, kind, m->name, m->owner);
    // For `a.f` evaluate_member emits nothing after a, so the last value is still the object. It
    // must be read before the arguments produce values of their own.
    call.object = last_value(context);
    return 0;
  }
  return report_error(context, DIAG_KSL1013, callee->line, {{"name", text_of(f)}});
}

// A plain call searches from the current scope, a construction in its struct, and the other forms
// in the owner of the method the callee named. named may be null for a construction, which returns
// before it is read.
LOOKUP_SCOPE resolution_scope(CHECK_CONTEXT& context, const CALL& call, METHOD* named, int* flags) {
  if (call.form == CALL_CONSTRUCTION) {
    *flags = LOOKUP_QUALIFIED;
    return type_scope(call.constructed);
  }
  if (call.form == CALL_PLAIN) {
    *flags = LOOKUP_SKIP_CONSTRUCTORS;
    return scope_of(context);
  }
  *flags = LOOKUP_QUALIFIED | LOOKUP_SKIP_CONSTRUCTORS;
  if (named->kind == METHOD_FUNCTION) return namespace_scope(named->owner_namespace());
  return type_scope(named->owner_type());
}

int report_not_found(CHECK_CONTEXT& context, const LOOKUP_SCOPE& scope, const METHOD& signature,
                     int flags, bool ambiguous, int line) {
  if (!ambiguous)
    return report_error(context, DIAG_KSL1030, line, {{"name", signature_text(signature)}});
  report_error(context, DIAG_KSL1045, line, {{"name", signature_text(signature)}});
  list_candidates(*context.compiler, scope, signature, flags);
  return 1;
}

bool is_instance_method(const METHOD* m) {
  return m->kind != METHOD_FUNCTION && !(m->flags & MOD_STATIC);
}

// Calls that would need an object the code does not have, or an out list the out-call
// instruction cannot reach (it always publishes on the current object's list).
int check_call_context(CHECK_CONTEXT& context, NODE* callee, CALL& call) {
  METHOD* m = call.found;
  if (!is_instance_method(m)) return 0;
  auto refuse = [&] {
    return report_error(context, DIAG_KSL1050, callee->line, {{"name", method_text(*m)}});
  };
  if (call.form == CALL_QUALIFIED) {
    // `T.f()` inside T's own instance code means this object's f.
    if (context.type != m->owner_type() || !has_object(context)) return refuse();
    call.form = CALL_PLAIN;
  }
  if (call.form == CALL_PLAIN && !has_object(context)) return refuse();
  if (call.form == CALL_BOUND && m->kind == METHOD_OUT_ACTION &&
      !(callee->kind == NODE_MEMBER && callee->child && callee->child->kind == NODE_THIS))
    return refuse();
  return 0;
}

// Lowers a call of an out action to two instructions: the arguments construct an event object,
// whose type the owner's out list gives for the action's name, and OP_OUT_CALL takes that object
// as its one operand. No receiver is passed along.
void emit_out_call(CHECK_CONTEXT& context, NODE* node, const CALL& call) {
  TYPE* owner = call.found->owner_type();
  auto list = owner->out_lists.find(call.found->name);
  TYPE* event = list == owner->out_lists.end() ? nullptr : list->second;
  METHOD* constructor = nullptr;
  if (event) {
    METHOD wanted = call.signature;
    wanted.kind = METHOD_CONSTRUCTOR;
    wanted.name = event->name;
    constructor =
        find_in_methods(type_methods(*event, event->name), wanted, LOOKUP_QUALIFIED, nullptr);
  }
  int created = emit(context, instruction(OP_NEW_OBJECT, node->line, value_ref(event),
                                          call.arguments, 0, constructor));
  emit(context, instruction(OP_OUT_CALL, node->line, context.result, {created}, call.found->name,
                            call.found));
}

void emit_call(CHECK_CONTEXT& context, NODE* node, const CALL& call) {
  METHOD* m = call.found;
  int line = node->line;
  // Tested first, because a constructor that is not static would also pass is_instance_method.
  if (call.form == CALL_CONSTRUCTION) {
    emit(context, instruction(OP_CONSTRUCT, line, context.result, call.arguments, 0, m));
  } else if (!is_instance_method(m)) {
    emit(context, instruction(OP_CALL, line, context.result, call.arguments, 0, m));
  } else if (m->kind == METHOD_OUT_ACTION) {
    emit_out_call(context, node, call);
  } else {
    int object = call.object;
    // A plain call has no object value yet, so the current object is fetched here; a bound call
    // reuses the value computed before its arguments.
    if (call.form == CALL_PLAIN)
      object = emit(context, instruction(OP_THIS, line, value_ref(context.type)));
    // The object is operand 0 and the arguments follow in source order: `p.f(a, b)` gives {p, a,
    // b}.
    OPERAND_LIST operands{object};
    for (int argument : call.arguments) operands.push_back(argument);
    emit(context, instruction(OP_METHOD_CALL, line, context.result, operands, 0, m));
  }
}

}  // namespace

// Goes on after a bad argument so that one call reports all its argument errors. A failed argument
// adds neither parameter nor operand, so the lists are short then and callers must stop on a
// nonzero count.
int evaluate_arguments(CHECK_CONTEXT& context, NODE* argument_chain, METHOD& signature,
                       OPERAND_LIST& operands) {
  int errors = 0;
  size_t first_param = signature.params.size(), first_operand = operands.size();
  for (NODE* argument = argument_chain; argument; argument = argument->next) {
    int e = evaluate(context, argument);
    if (!e && !is_value(context.result))
      e = report_error(context, DIAG_KSL1022, argument->line, {{"name", text_of(context.result)}});
    errors += e;
    if (e) continue;
    PARAM param;
    param.type = context.result;
    param.type.category = REF_TYPE;
    param.name = EMPTY_NAME;
    signature.params.push_back(param);
    operands.push_back(last_value(context));
  }
  // The chain runs from the last argument to the first: `f(a, b)` is evaluated as b, a, and the
  // lists hold b, a until this reversal. Starting at the old sizes leaves earlier entries in
  // place.
  std::reverse(signature.params.begin() + first_param, signature.params.end());
  std::reverse(operands.begin() + first_operand, operands.end());
  return errors;
}

// Leaves *constructor null on every error. The argument values are appended to operands in source
// order, and may already be there when the lookup fails.
int find_constructor(CHECK_CONTEXT& context, TYPE* type, NODE* arguments, int line,
                     METHOD** constructor, OPERAND_LIST& operands) {
  METHOD signature;
  set_signature(context, signature, METHOD_CONSTRUCTOR, type->name, type);
  *constructor = nullptr;
  if (int errors = evaluate_arguments(context, arguments, signature, operands)) return errors;
  bool ambiguous = false;
  LOOKUP_SCOPE scope = type_scope(type);
  *constructor = find_function(*context.compiler, scope, signature, LOOKUP_QUALIFIED, &ambiguous);
  if (*constructor) return 0;
  return report_not_found(context, scope, signature, LOOKUP_QUALIFIED, ambiguous, line);
}

// The callee comes first because it decides form and scope, then the arguments because their types
// select the overload. The method the callee named only tells where to search; the one found may
// be another overload.
int evaluate_call(CHECK_CONTEXT& context, NODE* node) {
  NODE* callee = node->child;
  int errors = evaluate(context, callee);
  if (errors) return errors;
  CALL call;
  // Taken now, since evaluating the arguments overwrites context.result. The comparison relies on
  // the categories from REF_FUNCTION on being those that hold a method.
  METHOD* named = context.result.category >= REF_FUNCTION ? context.result.method() : nullptr;
  if (int e = classify_callee(context, callee, call)) return e;
  if (int e = evaluate_arguments(context, callee->next, call.signature, call.arguments)) return e;

  int flags = 0;
  LOOKUP_SCOPE scope = resolution_scope(context, call, named, &flags);
  bool ambiguous = false;
  call.found = find_function(*context.compiler, scope, call.signature, flags, &ambiguous);
  if (!call.found)
    return report_not_found(context, scope, call.signature, flags, ambiguous, node->line);
  if (int e = check_call_context(context, callee, call)) return e;

  if (call.form == CALL_CONSTRUCTION) {
    context.result = value_ref(call.constructed);
  } else {
    const TYPE_REF& r = call.found->result;
    // A call gives a value, not storage, so `f() = x` is refused by check_assignment. emit_call
    // reads this outcome as the instruction's type, so it is set first.
    context.result = TYPE_REF{REF_VALUE, r.rank, r.by_reference, r.target};
  }
  emit_call(context, node, call);
  return 0;
}

int evaluate_new(CHECK_CONTEXT& context, NODE* node) {
  NODE* type_node = node->child;
  TYPE* saved_type = context.type;
  context.type = nullptr;  // fields must not shadow the type names
  int errors = evaluate_without_code(context, type_node);
  // Restored before the error return and before the constructor arguments, which may use fields or
  // `this`.
  context.type = saved_type;
  if (errors) return errors;
  TYPE_REF t = context.result;
  int line = type_node->line;
  if (t.category != REF_TYPE) return report_error(context, DIAG_KSL1025, line, {{"name", "new"}});
  int kind = target_kind(t);
  // Arrays and kinds other than auto and event are refused; a struct temporary is made by calling
  // its type instead.
  if (t.rank != 0 || (kind != TYPE_AUTO && kind != TYPE_EVENT))
    return report_error(context, DIAG_KSL1035, line, {{"name", text_of(t)}});
  if (t.type()->flags & MOD_STATIC)
    return report_error(context, DIAG_KSL1056, line, {{"name", text_of(t)}});
  METHOD* constructor = nullptr;
  OPERAND_LIST operands;
  if (int e = find_constructor(context, t.type(), type_node->next, line, &constructor, operands))
    return e;
  context.result = value_ref(t.type());
  emit(context, instruction(OP_NEW_OBJECT, node->line, context.result, operands, 0, constructor));
  return 0;
}

int evaluate_new_array(CHECK_CONTEXT& context, NODE* node) {
  NODE* type_node = node->child;
  int errors = evaluate_without_code(context, type_node);
  if (errors) return errors;
  TYPE_REF element = context.result;
  if (element.category != REF_TYPE)
    return report_error(context, DIAG_KSL1025, type_node->line, {{"name", "new"}});
  if ((errors = evaluate(context, type_node->next))) return errors;
  if (!is_value(context.result) || !is_integral(context.result))
    return report_error(context, DIAG_KSL1017, node->line);
  int size = last_value(context);
  // The new array has one rank more than its element type: an element of rank 1 gives an array of
  // rank 2.
  context.result = value_ref(element.type(), element.rank + 1);
  emit(context, instruction(OP_NEW_ARRAY, node->line, context.result, {size}));
  return 0;
}

int evaluate_cast(CHECK_CONTEXT& context, NODE* node) {
  NODE* target_node = node->child;
  int errors = evaluate_without_code(context, target_node);
  if (errors) return errors;
  TYPE_REF target = context.result;
  if (target.category != REF_TYPE)
    return report_error(context, DIAG_KSL1025, target_node->line, {{"name", "()"}});
  NODE* value_node = target_node->next;
  if ((errors = evaluate(context, value_node))) return errors;
  TYPE_REF value = context.result;
  int operand = last_value(context);
  if (!is_value(value))
    return report_error(context, DIAG_KSL1022, value_node ? value_node->line : node->line,
                        {{"name", text_of(value)}});
  // `null` cast to a reference type needs no conversion method and no instruction; only its type
  // changes.
  if (is_null(value) && is_reference(target)) {
    context.result = value_ref(target.type(), target.rank);
    return 0;
  }
  METHOD wanted;
  // The search is by name and wanted result, with no parameters, so the target type is what tells
  // one conversion of the value's type from another.
  set_signature(context, wanted, METHOD_OPERATOR, context.compiler->names.conversion, value.type());
  wanted.result = TYPE_REF{REF_TYPE, target.rank, 0, target.target};
  // Conversions convert scalars; an array converts to nothing.
  METHOD* conversion = nullptr;
  if (value.rank == 0)
    conversion = find_function(*context.compiler, type_scope(value.type()), wanted,
                               LOOKUP_QUALIFIED, nullptr);
  if (!conversion)
    return report_error(context, DIAG_KSL1030, target_node->line, {{"name", method_text(wanted)}});
  const TYPE_REF& r = conversion->result;
  context.result = TYPE_REF{REF_VALUE, r.rank, r.by_reference, r.target};
  // Built-in conversions (they have no declaration) are C casts; declared ones are calls.
  OPCODE opcode = conversion->module ? OP_METHOD_CALL : OP_CAST;
  emit(context, instruction(opcode, node->line, context.result, {operand}, 0,
                            opcode == OP_CAST ? nullptr : conversion));
  return 0;
}
