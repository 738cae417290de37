// Identifiers, member access, `this`, `event` and indexing.
#include "semantic/expressions.h"
#include "semantic/lookup.h"

namespace {

// The implicit object of a field or method named plainly: the current type as a value.
int emit_implicit_this(CHECK_CONTEXT& ctx, int line) {
  return emit(ctx, instruction(OP_THIS, line, value_ref(ctx.type)));
}

int name_found(CHECK_CONTEXT& ctx, NODE* node, const LOOKUP_RESULT& found) {
  ctx.result = found.ref;
  switch (found.found) {
    case FOUND_PARAMETER:
      emit(ctx, instruction(OP_VARIABLE, node->line, found.ref, {found.index}, node->name,
                            ctx.method));
      return 0;
    case FOUND_LOCAL:
      emit(ctx, instruction(OP_VARIABLE, node->line, found.ref, {found.index}, node->name));
      return 0;
    case FOUND_FIELD: {
      // A static method receives no object whose field this could be.
      if (!has_object(ctx))
        return report_error(ctx, DIAG_KSL1029, node->line,
                            {{"name", ctx.method ? method_text(*ctx.method) : ""}});
      int object = emit_implicit_this(ctx, node->line);
      emit(ctx, instruction(OP_MEMBER, node->line, found.ref, {object}, node->name));
      return 0;
    }
    default:  // a function or a type: nothing to compute
      return 0;
  }
}

// Where `x.name` is searched, by what x denotes; false when x has no members.
bool member_scope(const TYPE_REF& x, LOOKUP_SCOPE* scope) {
  if (x.category == REF_TYPE && x.rank == 0 && x.target) {
    *scope = type_scope(x.type());
    return true;
  }
  if (x.category == REF_NAMESPACE) {
    *scope = namespace_scope(x.name_space());
    return true;
  }
  int kind = target_kind(x);
  if (is_value(x) && x.rank == 0 &&
      (kind == TYPE_STRUCT || kind == TYPE_AUTO || kind == TYPE_EVENT)) {
    *scope = type_scope(x.type());
    return true;
  }
  return false;
}

int member_found(CHECK_CONTEXT& ctx, NODE* node, const TYPE_REF& x, int object,
                 const LOOKUP_RESULT& found) {
  if (found.found == FOUND_FIELD) {
    // There is no per-type storage: a field needs an object.
    if (x.category == REF_TYPE)
      return report_error(ctx, DIAG_KSL1022, node->line, {{"name", text_of(x)}});
    ctx.result = found.ref;
    // A field of a struct that is only a computed value is not storage either.
    if (x.category == REF_VALUE && target_kind(x) == TYPE_STRUCT)
      ctx.result.category = REF_VALUE;
    emit(ctx, instruction(OP_MEMBER, node->line, ctx.result, {object}, node->name));
    return 0;
  }
  if (found.found == FOUND_FUNCTION) {
    ctx.result = found.ref;
    ctx.result.category = is_value(x) ? REF_BOUND_METHOD : REF_QUALIFIED_FUNCTION;
    return 0;
  }
  ctx.result = found.ref;  // a type of the namespace
  return 0;
}

bool is_string_value(const CHECK_CONTEXT& ctx, const TYPE_REF& x) {
  return x.rank == 0 && x.target == builtin(ctx, BUILTIN_STRING);
}

int check_single_index(CHECK_CONTEXT& ctx, NODE* object, const std::vector<NODE*>& indices,
                       const std::vector<TYPE_REF>& index_refs) {
  if (indices.empty()) return report_error(ctx, DIAG_KSL1018, object->line);
  if (indices.size() > 1) return report_error(ctx, DIAG_KSL1019, indices.back()->line);
  if (!is_value(index_refs[0]) || !is_integral(index_refs[0]))
    return report_error(ctx, DIAG_KSL1017, indices[0]->line);
  return 0;
}

}  // namespace

int evaluate_name(CHECK_CONTEXT& ctx, NODE* node) {
  LOOKUP_RESULT found = lookup_name(ctx, node->name, 0);
  if (found.found == FOUND_NOTHING)
    return report_error(ctx, DIAG_KSL1008, node->line, {{"name", name_text(node->name)}});
  return name_found(ctx, node, found);
}

int evaluate_this(CHECK_CONTEXT& ctx, NODE* node) {
  if (!has_object(ctx))
    return report_error(ctx, DIAG_KSL1029, node->line,
                        {{"name", ctx.method ? method_text(*ctx.method) : ""}});
  REF_CATEGORY category = ctx.type->kind == TYPE_STRUCT ? REF_VARIABLE : REF_VALUE;
  ctx.result = TYPE_REF{category, 0, 0, ctx.type};
  emit(ctx, instruction(OP_THIS, node->line, ctx.result));
  return 0;
}

int evaluate_event(CHECK_CONTEXT& ctx, NODE* node) {
  if (!ctx.event_type || ctx.event_type->kind != TYPE_EVENT)
    return report_error(ctx, DIAG_KSL1064, node->line);
  ctx.result = value_ref(ctx.event_type);
  emit(ctx, instruction(OP_VARIABLE, node->line, ctx.result, {ctx.event_variable},
                        ctx.compiler->names.event));
  return 0;
}

int evaluate_member(CHECK_CONTEXT& ctx, NODE* node) {
  int errors = evaluate(ctx, node->child);
  if (errors) return errors;
  TYPE_REF x = ctx.result;
  int object = last_value(ctx);
  if (is_value(x) && x.rank > 0 && node->name == ctx.compiler->names.length) {
    ctx.result = value_ref(builtin(ctx, BUILTIN_INT));
    emit(ctx, instruction(OP_ARRAY_LENGTH, node->line, ctx.result, {object}));
    return 0;
  }
  LOOKUP_SCOPE scope;
  if (!member_scope(x, &scope))
    return report_error(ctx, DIAG_KSL1026, node->line,
                        {{"name", name_text(node->name)}, {"name2", text_of(x)}});
  LOOKUP_RESULT found = lookup_in(scope, node->name, LOOKUP_QUALIFIED);
  if (found.found == FOUND_NOTHING) {
    report_error(ctx, DIAG_KSL1027, node->line,
                 {{"name", name_text(node->name)}, {"name2", text_of(x)}});
    if (x.category == REF_TYPE)
      report_declaration_note(*ctx.compiler, text_of(x), x.type()->module, x.type()->line);
    return 1;
  }
  return member_found(ctx, node, x, object, found);
}

int evaluate_index(CHECK_CONTEXT& ctx, NODE* node) {
  NODE* object = node->child;
  int errors = evaluate(ctx, object);
  if (errors) return errors;
  TYPE_REF x = ctx.result;
  int array = last_value(ctx);
  std::vector<NODE*> indices = source_order(object->next);
  if (x.category == REF_TYPE) {
    if (!indices.empty()) return report_error(ctx, DIAG_KSL1038, object->line);
    ctx.result = x;
    ctx.result.rank += 1;
    return 0;
  }
  if (!is_value(x)) return report_error(ctx, DIAG_KSL1022, object->line, {{"name", text_of(x)}});

  // Index expressions in chain order, like call arguments.
  std::vector<TYPE_REF> index_refs(indices.size());
  int index_value = -1;
  for (size_t i = indices.size(); i-- > 0;) {
    errors += evaluate(ctx, indices[i]);
    index_refs[i] = ctx.result;
    if (i == 0) index_value = last_value(ctx);
  }
  if (errors) return errors;
  bool string = is_string_value(ctx, x);
  // Only arrays and strings have elements to index.
  if (x.rank == 0 && !string)
    return report_error(ctx, DIAG_KSL1023, object->line, {{"op", "[]"}, {"name", text_of(x)}});
  if (int e = check_single_index(ctx, object, indices, index_refs)) return e;
  if (string) {
    ctx.result = value_ref(builtin(ctx, BUILTIN_CHAR));
    emit(ctx, instruction(OP_STRING_INDEX, node->line, ctx.result, {array, index_value}));
  } else {
    ctx.result = x;
    ctx.result.rank -= 1;
    emit(ctx, instruction(OP_ARRAY_INDEX, node->line, ctx.result, {array, index_value}));
  }
  return 0;
}
