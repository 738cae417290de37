// Declaring one function, method, constructor or operator: redefinition by name, the
// result and parameter types, overload clashes, body and modifiers.
#include <algorithm>

#include "semantic/declarations_pass.h"

namespace {

// KSL1016 when the name already denotes something a function may not share it with.
int check_redefinition(PASS2& pass, METHOD* m) {
  CHECK_CONTEXT& context = pass.context;
  // For a member, declare_method has cleared the context's qualifier, so the lookup falls back to
  // the namespace of the type and covers both the type and what surrounds it. For a global
  // function context.type is null and the qualifier stays the global namespace.
  LOOKUP_SCOPE scope{&pass.module, context.type, context.qualifier, nullptr, nullptr};
  if (!scope.qualifier && context.type) scope.qualifier = context.type->name_space;
  LOOKUP_RESULT r = lookup_in(scope, m->name, 0);
  bool clash;
  DECLARATION_LOCATION where = r.where;
  if (!context.type) {
    // Sharing a name with other functions is allowed here, because overloads can only be compared
    // once the parameters are known; check_overload_clash does that later.
    clash = r.found != FOUND_NOTHING && r.found != FOUND_FUNCTION;
  } else {
    int found_kind = r.found == FOUND_FUNCTION ? r.ref.method()->kind : 0;
    // Inside a type, only a constructor may carry the type's own name: a method Point in Point
    // clashes, a constructor Point does not. Plain methods pass as possible overloads, while a
    // field, an out action or a subauto of that name is refused.
    clash =
        (r.found == FOUND_TYPE && r.ref.type() == context.type && m->kind != METHOD_CONSTRUCTOR) ||
        r.found == FOUND_FIELD || found_kind == METHOD_OUT_ACTION || found_kind == METHOD_AUTO;
    // An out list whose event is declared later has no out actions yet.
    std::string unused;
    // Asked only when nothing has clashed yet, since member_name_taken overwrites where and the
    // note would then point at a different declaration.
    if (!clash && context.type->out_lists.count(m->name))
      clash = member_name_taken(pass, context.type, m->name, &unused, &where);
  }
  if (!clash) return 0;
  std::string name = name_text(m->name);
  report_error(pass.compiler, DIAG_KSL1016, m->line, {{"name", name}});
  report_declaration_note(pass.compiler, name, where.module, where.line);
  return 1;
}

int declare_result(PASS2& pass, METHOD* m, NODE* result_node) {
  // With no result node, or a bare NODE_ITEM in its place, the result becomes void and nothing is
  // evaluated.
  if (!result_node || result_node->kind == NODE_ITEM) {
    m->result = TYPE_REF{REF_TYPE, 0, 0, pass.compiler.builtin[BUILTIN_VOID]};
    return 0;
  }
  if (int errors = evaluate_without_code(pass.context, result_node)) return errors;
  // The expression may evaluate to something other than a type, such as a variable or a function;
  // that gives KSL1012 and leaves m->result unset.
  if (pass.context.result.category != REF_TYPE)
    return report_error(pass.compiler, DIAG_KSL1012, m->line, {{"name", name_text(m->name)}});
  m->result = pass.context.result;
  return 0;
}

bool is_void(const COMPILER_CONTEXT& compiler, const TYPE_REF& r) {
  // The rank counts: an array of void is not void here.
  return r.rank == 0 && r.target == compiler.builtin[BUILTIN_VOID];
}

int declare_parameters(PASS2& pass, METHOD* m, NODE* chain) {
  // Counting first lets the walk number parameters as written. For f(int a, inout int b) the count
  // is 2, so b is visited first as number 2 and a second as number 1; params holds b, a until the
  // reversal at the end.
  int count = 0;
  for (NODE* p = chain; p; p = p->next) ++count;
  int position = count;  // the chain holds the last written parameter first
  for (NODE* p = chain; p; p = p->next, --position) {
    NODE* type_node = p->child;
    PARAM_MODE mode = PARAM_BY_VALUE;
    // The mode is a node wrapped around the type, so it is peeled off before the type itself is
    // evaluated.
    if (type_node && (type_node->kind == NODE_INOUT || type_node->kind == NODE_OUT)) {
      mode = type_node->kind == NODE_INOUT ? PARAM_INOUT : PARAM_OUT;
      type_node = type_node->child;
    }
    if (int errors = evaluate_without_code(pass.context, type_node)) return errors;
    // A void parameter would be no argument at all in C.
    if (pass.context.result.category != REF_TYPE || is_void(pass.compiler, pass.context.result))
      return report_error(pass.compiler, DIAG_KSL1011, m->line,
                          {{"number", std::to_string(position)}});
    // The parameters pushed so far are those written later, so for two parameters called a the
    // error falls on the line of the first one. Unnamed parameters never clash with each other.
    if (p->name != EMPTY_NAME && parameter_position(*m, p->name) >= 0)
      return report_error(pass.compiler, DIAG_KSL1016, p->line, {{"name", name_text(p->name)}});
    PARAM param;
    param.type = pass.context.result;
    // Both inout and out pass by reference; the separate mode is what lets check_overload_clash
    // tell them apart.
    param.type.by_reference = mode != PARAM_BY_VALUE;
    param.name = p->name;
    param.mode = mode;
    m->params.push_back(param);
  }
  std::reverse(m->params.begin(), m->params.end());
  // The reversal moves parameters, so positions remembered from the duplicate check no longer fit.
  m->param_index.forget();
  return 0;
}

// The first earlier function of the same signature in the same place.
METHOD* earlier_overload(PASS2& pass, const METHOD& m) {
  const CHECK_CONTEXT& context = pass.context;
  auto first_match = [&](const std::vector<METHOD*>& list) -> METHOD* {
    for (METHOD* candidate : list)
      if (candidate != &m && candidate->name == m.name && signature_matches(*candidate, m))
        return candidate;
    return nullptr;
  };
  // Methods of the type come first. For a member the qualifier is null, so the search ends there
  // and a global function of the same signature is no clash.
  if (context.type) {
    if (METHOD* found = first_match(type_methods(*context.type, m.name))) return found;
  }
  return context.qualifier ? first_match(namespace_functions(*context.qualifier, m.name)) : nullptr;
}

bool same_result(const TYPE_REF& a, const TYPE_REF& b) {
  return a.category == b.category && a.rank == b.rank && a.by_reference == b.by_reference &&
         a.target == b.target;
}

int check_overload_clash(PASS2& pass, METHOD* m) {
  METHOD* earlier = earlier_overload(pass, *m);
  if (!earlier) return 0;
  bool modes_differ = false;
  // Both lists are read with one index, which relies on signature_matches accepting only equal
  // parameter counts. A difference in mode, such as inout against out, is reported ahead of a
  // difference in result; if neither differs, it is a plain redefinition.
  for (size_t i = 0; i < m->params.size(); ++i)
    modes_differ |= m->params[i].mode != earlier->params[i].mode;
  std::string text = method_text(*m);
  if (modes_differ)
    report_error(pass.compiler, DIAG_KSL1036, m->line, {{"name", text}});
  else if (!same_result(m->result, earlier->result))
    report_error(pass.compiler, DIAG_KSL1037, m->line,
                 {{"name", text}, {"name2", descriptor_text(m->result)}});
  else
    report_error(pass.compiler, DIAG_KSL1016, m->line, {{"name", text}});
  report_declaration_note(pass.compiler, method_text(*earlier), earlier->module, earlier->line);
  return 1;
}

int check_modifiers_and_body(PASS2& pass, METHOD* m, NODE* modifiers) {
  int flags = 0;
  // A member starts with the static and extern bits of its type. As fold_modifiers refuses a bit
  // that is already set, writing static again on a method of a static type gives KSL1049.
  if (m->kind != METHOD_FUNCTION) flags = m->owner_type()->flags & (MOD_STATIC | MOD_EXTERN);
  int errors = fold_modifiers(pass.compiler, modifiers, &flags);
  m->flags = flags;
  if (errors) return errors;
  // Exactly one of extern and a body must be present. The inherited extern counts too, so a method
  // of an extern type may not have a body.
  if ((flags & MOD_EXTERN) && m->body)
    return report_error(pass.compiler, DIAG_KSL1047, m->line, {{"name", method_text(*m)}});
  if (!(flags & MOD_EXTERN) && !m->body)
    return report_error(pass.compiler, DIAG_KSL1048, m->line, {{"name", method_text(*m)}});
  return 0;
}

}  // namespace

int declare_function(PASS2& pass, NODE* declaration, METHOD_KIND kind, void* owner,
                     METHOD** declared) {
  NODE* modifiers_item = declaration->child;
  NODE* signature_item = modifiers_item ? modifiers_item->next : nullptr;
  NODE* body_item = signature_item ? signature_item->next : nullptr;
  NODE* signature = item_part(signature_item);
  // The method joins the module's member list before any check and stays there on failure. Name
  // lookup sees it only once the caller enters it in a type or namespace.
  METHOD* m = add_method(pass.module);
  *declared = m;
  m->kind = kind;
  m->owner = owner;
  m->module = &pass.module;
  if (!signature) return 0;
  m->name = signature->name;
  m->line = signature->line;

  // Each step needs the ones before it: the overload check compares result and parameters, and the
  // modifier check reads m->body. The first failing step ends the declaration.
  if (int e = check_redefinition(pass, m)) return e;
  NODE* result_node = signature->child;
  if (int e = declare_result(pass, m, result_node)) return e;
  if (int e = declare_parameters(pass, m, result_node ? result_node->next : nullptr)) return e;
  if (int e = check_overload_clash(pass, m)) return e;
  m->body = item_part(body_item);
  return check_modifiers_and_body(pass, m, item_part(modifiers_item));
}

int check_operator(PASS2& pass, TYPE* type, METHOD* op) {
  bool assignment = op->name == pass.compiler.names.assign;
  if (assignment && type->kind != TYPE_STRUCT)
    return report_error(pass.compiler, DIAG_KSL1052, op->line);
  // Assignment takes exactly one parameter, every other operator none.
  size_t wanted = assignment ? 1 : 0;
  if (op->params.size() < wanted)
    return report_error(pass.compiler, DIAG_KSL1040, op->line, {{"name", method_text(*op)}});
  if (op->params.size() > wanted)
    return report_error(pass.compiler, DIAG_KSL1041, op->line, {{"name", method_text(*op)}});
  // Only assignment from the type itself fills the slot; one taking another type or an array is
  // accepted without touching it.
  if (assignment && op->params[0].type.rank == 0 && op->params[0].type.target == type)
    type->assignment = op;
  return 0;
}
