// Identifiers, member access, `this`, `event` and indexing.
#include "semantic/expressions.h"
#include "semantic/lookup.h"

namespace {

// The implicit object of a field or method named plainly: the current type as a value.
int emit_implicit_this(CHECK_CONTEXT& context, int line) {
  return emit(context, instruction(OP_THIS, line, value_ref(context.type)));
}

int name_found(CHECK_CONTEXT& context, NODE* node, const LOOKUP_RESULT& found) {
  context.result = found.ref;
  switch (found.found) {
    case FOUND_PARAMETER:
      // Parameters and locals share OP_VARIABLE. A parameter's instruction also carries the
      // method, a local's only its index and name.
      emit(context, instruction(OP_VARIABLE, node->line, found.ref, {found.index}, node->name,
                                context.method));
      return 0;
    case FOUND_LOCAL:
      emit(context, instruction(OP_VARIABLE, node->line, found.ref, {found.index}, node->name));
      return 0;
    case FOUND_FIELD: {
      // A static method receives no object whose field this could be.
      if (!has_object(context))
        return report_error(context, DIAG_KSL1029, node->line,
                            {{"name", context.method ? method_text(*context.method) : ""}});
      int object = emit_implicit_this(context, node->line);
      emit(context, instruction(OP_MEMBER, node->line, found.ref, {object}, node->name));
      return 0;
    }
    default:  // a function or a type: nothing to compute
      return 0;
  }
}

// Where `x.name` is searched, by what x denotes; false when x has no members.
bool member_scope(const TYPE_REF& x, LOOKUP_SCOPE* scope) {
  // A bare type name opens its own scope, whatever its kind; an array type does not.
  if (x.category == REF_TYPE && x.rank == 0 && x.target) {
    *scope = type_scope(x.type());
    return true;
  }
  if (x.category == REF_NAMESPACE) {
    *scope = namespace_scope(x.name_space());
    return true;
  }
  // Of the values, only single structs, autos and events have members. Arrays fail here, so
  // evaluate_member has to handle their length before asking.
  int kind = target_kind(x);
  if (is_value(x) && x.rank == 0 &&
      (kind == TYPE_STRUCT || kind == TYPE_AUTO || kind == TYPE_EVENT)) {
    *scope = type_scope(x.type());
    return true;
  }
  return false;
}

// object is the value of x and is used only for fields. A field read from a computed struct
// becomes a plain value, so `f().x = 1` is refused by check_assignment while `p.x = 1` on a
// variable p can pass.
int member_found(CHECK_CONTEXT& context, NODE* node, const TYPE_REF& x, int object,
                 const LOOKUP_RESULT& found) {
  if (found.found == FOUND_FIELD) {
    // There is no per-type storage: a field needs an object.
    if (x.category == REF_TYPE)
      return report_error(context, DIAG_KSL1022, node->line, {{"name", text_of(x)}});
    context.result = found.ref;
    // A field of a struct that is only a computed value is not storage either.
    if (x.category == REF_VALUE && target_kind(x) == TYPE_STRUCT)
      context.result.category = REF_VALUE;
    emit(context, instruction(OP_MEMBER, node->line, context.result, {object}, node->name));
    return 0;
  }
  if (found.found == FOUND_FUNCTION) {
    context.result = found.ref;
    // No instruction is emitted for a function, so the value of x stays the last one and
    // classify_callee can pick it up as the object of the call.
    context.result.category = is_value(x) ? REF_BOUND_METHOD : REF_QUALIFIED_FUNCTION;
    return 0;
  }
  context.result = found.ref;  // a type of the namespace
  return 0;
}

// Looks only at rank and type; evaluate_index has already made sure that x is a value.
bool is_string_value(const CHECK_CONTEXT& context, const TYPE_REF& x) {
  return x.rank == 0 && x.target == builtin(context, BUILTIN_STRING);
}

// The empty case must be ruled out first, as the last test reads element 0 of both lists. With
// several indices the error points at the last one.
int check_single_index(CHECK_CONTEXT& context, NODE* object, const std::vector<NODE*>& indices,
                       const std::vector<TYPE_REF>& index_refs) {
  if (indices.empty()) return report_error(context, DIAG_KSL1018, object->line);
  if (indices.size() > 1) return report_error(context, DIAG_KSL1019, indices.back()->line);
  if (!is_value(index_refs[0]) || !is_integral(index_refs[0]))
    return report_error(context, DIAG_KSL1017, indices[0]->line);
  return 0;
}

}  // namespace

bool has_object(const CHECK_CONTEXT& context) {
  return context.type && !(context.method && (context.method->flags & MOD_STATIC));
}

int evaluate_name(CHECK_CONTEXT& context, NODE* node) {
  LOOKUP_RESULT found = lookup_name(context, node->name, 0);
  if (found.found == FOUND_NOTHING)
    return report_error(context, DIAG_KSL1008, node->line, {{"name", name_text(node->name)}});
  return name_found(context, node, found);
}

int evaluate_this(CHECK_CONTEXT& context, NODE* node) {
  // Passing this test also guarantees that context.type is not null for the lines below.
  if (!has_object(context))
    return report_error(context, DIAG_KSL1029, node->line,
                        {{"name", context.method ? method_text(*context.method) : ""}});
  // In a struct `this` is storage and may be assigned as a whole; in other types it is a value, so
  // check_assignment refuses `this = x`.
  REF_CATEGORY category = context.type->kind == TYPE_STRUCT ? REF_VARIABLE : REF_VALUE;
  context.result = TYPE_REF{category, 0, 0, context.type};
  emit(context, instruction(OP_THIS, node->line, context.result));
  return 0;
}

// Valid only while the context holds an event type. The outcome is a value, so `event` itself
// cannot be assigned.
int evaluate_event(CHECK_CONTEXT& context, NODE* node) {
  if (!context.event_type || context.event_type->kind != TYPE_EVENT)
    return report_error(context, DIAG_KSL1064, node->line);
  context.result = value_ref(context.event_type);
  emit(context, instruction(OP_VARIABLE, node->line, context.result, {context.event_variable},
                            context.compiler->names.event));
  return 0;
}

int evaluate_member(CHECK_CONTEXT& context, NODE* node) {
  int errors = evaluate(context, node->child);
  if (errors) return errors;
  // Outcome and value of the object are copied here, because the steps below replace
  // context.result.
  TYPE_REF x = context.result;
  int object = last_value(context);
  // Array length is no declared member, so it is answered before any lookup. Its outcome is a
  // value and cannot be assigned.
  if (is_value(x) && x.rank > 0 && node->name == context.compiler->names.length) {
    context.result = value_ref(builtin(context, BUILTIN_INT));
    emit(context, instruction(OP_ARRAY_LENGTH, node->line, context.result, {object}));
    return 0;
  }
  LOOKUP_SCOPE scope;
  if (!member_scope(x, &scope))
    return report_error(context, DIAG_KSL1026, node->line,
                        {{"name", name_text(node->name)}, {"name2", text_of(x)}});
  LOOKUP_RESULT found = lookup_in(scope, node->name, LOOKUP_QUALIFIED);
  if (found.found == FOUND_NOTHING) {
    report_error(context, DIAG_KSL1027, node->line,
                 {{"name", name_text(node->name)}, {"name2", text_of(x)}});
    // When a type was named, a note points to its declaration; for a value or a namespace the
    // error stands alone.
    if (x.category == REF_TYPE)
      report_declaration_note(*context.compiler, text_of(x), x.type()->module, x.type()->line);
    return 1;
  }
  return member_found(context, node, x, object, found);
}

// Serves two purposes. After a type, empty brackets build an array type without code, so `int[]`
// is int with rank 1. After a value, exactly one index selects an element of an array or a
// character of a string.
int evaluate_index(CHECK_CONTEXT& context, NODE* node) {
  NODE* object = node->child;
  int errors = evaluate(context, object);
  if (errors) return errors;
  TYPE_REF x = context.result;
  int array = last_value(context);
  std::vector<NODE*> indices = source_order(object->next);
  if (x.category == REF_TYPE) {
    if (!indices.empty()) return report_error(context, DIAG_KSL1038, object->line);
    context.result = x;
    context.result.rank += 1;
    return 0;
  }
  if (!is_value(x))
    return report_error(context, DIAG_KSL1022, object->line, {{"name", text_of(x)}});

  // Index expressions in chain order, like call arguments.
  std::vector<TYPE_REF> index_refs(indices.size());
  int index_value = -1;
  // Runs from the last index to the first, so index 0 is evaluated last and its value is the one
  // kept. Errors add up over all indices before the return below.
  for (size_t i = indices.size(); i-- > 0;) {
    errors += evaluate(context, indices[i]);
    index_refs[i] = context.result;
    if (i == 0) index_value = last_value(context);
  }
  if (errors) return errors;
  bool string = is_string_value(context, x);
  // Only arrays and strings have elements to index.
  if (x.rank == 0 && !string)
    return report_error(context, DIAG_KSL1023, object->line, {{"op", "[]"}, {"name", text_of(x)}});
  if (int e = check_single_index(context, object, indices, index_refs)) return e;
  if (string) {
    // A character of a string is a value, so `s[0] = c` is refused.
    context.result = value_ref(builtin(context, BUILTIN_CHAR));
    emit(context, instruction(OP_STRING_INDEX, node->line, context.result, {array, index_value}));
  } else {
    // An element keeps the category of its array: indexing a variable of rank 2 gives a variable
    // of rank 1.
    context.result = x;
    context.result.rank -= 1;
    emit(context, instruction(OP_ARRAY_INDEX, node->line, context.result, {array, index_value}));
  }
  return 0;
}
