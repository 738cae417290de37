// Pass 2: global functions and the members of every type (fields, methods,
// constructors, operators, steps, subautos, out lists).
#include "semantic/declarations_pass.h"

namespace {

const char* step_keyword(NODE_KIND kind) {
  // NODE_STEP takes the default branch; the text goes into KSL1057 as the refused keyword.
  switch (kind) {
    case NODE_SUBAUTO: return "subauto";
    case NODE_LOOP: return "loop";
    case NODE_FIXED: return "fixed";
    default: return "step";
  }
}

int report_redefinition(PASS2& pass, int line, const std::string& what,
                        const DECLARATION_LOCATION& where) {
  report_error(pass.compiler, DIAG_KSL1016, line, {{"name", what}});
  report_declaration_note(pass.compiler, what, where.module, where.line);
  // The result is the number of errors, so callers can return it directly.
  return 1;
}

int declare_field(PASS2& pass, TYPE* type, NODE* declaration) {
  NODE* type_item = declaration->child ? declaration->child->next : nullptr;
  NODE* type_node = item_part(type_item);
  NODE* declarators = item_part(type_item ? type_item->next : nullptr);
  if (int errors = evaluate_without_code(pass.context, type_node)) return errors;
  TYPE_REF t = pass.context.result;
  int line = type_node ? type_node->line : declaration->line;
  if (is_value(t)) return report_error(pass.compiler, DIAG_KSL1007, line);
  if (t.category != REF_TYPE || is_null(t))
    return report_error(pass.compiler, DIAG_KSL1015, line, {{"name", descriptor_text(t)}});
  for (NODE* d : SOURCE_ORDER(pass.compiler, declarators)) {
    std::string name = name_text(d->name);
    if (d->name == type->name)
      return report_redefinition(pass, d->line, name, {type->module, type->line});
    LOOKUP_SCOPE scope{&pass.module, type, pass.compiler.global_namespace, nullptr, nullptr};
    LOOKUP_RESULT found = lookup_in(scope, d->name, LOOKUP_QUALIFIED);
    if (found.found != FOUND_NOTHING) return report_redefinition(pass, d->line, name, found.where);
    std::string what;
    DECLARATION_LOCATION where;
    if (member_name_taken(pass, type, d->name, &what, &where))
      return report_redefinition(pass, d->line, name, where);
    FIELD field;
    field.name = d->name;
    field.type = TYPE_REF{REF_TYPE, t.rank, 0, t.target};
    field.initialiser = d->child;
    field.line = d->line;
    type->fields.push_back(field);
  }
  return 0;
}

int declare_method(PASS2& pass, TYPE* type, NODE* declaration) {
  METHOD_KIND kind = declaration->kind == NODE_METHOD_DECL        ? METHOD_MEMBER
                     : declaration->kind == NODE_CONSTRUCTOR_DECL ? METHOD_CONSTRUCTOR
                                                                  : METHOD_OPERATOR;
  TYPE* saved_type = pass.context.type;
  NAMESPACE* saved_qualifier = pass.context.qualifier;
  // The null qualifier keeps the overload search inside the type. Both values must be put back on
  // success and on failure, because fields, out lists and later global functions are evaluated in
  // the same context.
  pass.context.type = type;
  pass.context.qualifier = nullptr;
  METHOD* m = nullptr;
  int errors = declare_function(pass, declaration, kind, type, &m);
  // The name is compared only after a successful declaration, so a constructor with a bad
  // signature gets one message, not two.
  if (!errors && kind == METHOD_CONSTRUCTOR && m->name != type->name)
    errors = report_error(pass.compiler, DIAG_KSL1039, m->line,
                          {{"name", name_text(type->name)}, {"name2", name_text(m->name)}});
  if (!errors && kind == METHOD_OPERATOR) errors = check_operator(pass, type, m);
  pass.context.type = saved_type;
  pass.context.qualifier = saved_qualifier;
  // The caller adds this method's errors to pass.errors only after the return, so both counts are
  // tested: one for this method, one for everything before it.
  if (!errors && pass.errors == 0) type->methods.push_back(m);
  return errors;
}

int declare_subauto(PASS2& pass, TYPE* type, NODE* node) {
  // The id is used up even if the name is refused below. An unnamed subauto takes its name from
  // it: id 7 becomes "auto^7".
  int id = pass.compiler.next_subauto_id++;
  NAME_ID name = node->name;
  if (name == EMPTY_NAME) {
    name = intern("auto^" + std::to_string(id));
  } else {
    std::string what;
    DECLARATION_LOCATION where;
    if (member_name_taken(pass, type, name, &what, &where, /*with_namespace=*/true))
      return report_redefinition(pass, node->line, what, where);
  }
  METHOD* m = add_method(pass.module);
  m->kind = METHOD_AUTO;
  m->name = name;
  m->module = &pass.module;
  m->line = node->line;
  // As with ordinary methods, static and extern come from the type; a subauto has no modifiers
  // folded in here.
  m->flags = type->flags & (MOD_STATIC | MOD_EXTERN);
  m->owner = type;
  m->result = type_ref(pass.compiler.builtin[BUILTIN_VOID]);
  // The whole subauto node serves as the body, not a part taken out of it as in declare_function.
  m->body = node;
  if (pass.errors == 0) type->methods.push_back(m);
  SUBAUTO subauto;
  subauto.id = id;
  subauto.method = m;
  type->subautos.push_back(subauto);
  return 0;
}

int declare_out_list(PASS2& pass, TYPE* type, NODE* node) {
  std::string what;
  DECLARATION_LOCATION where;
  // The namespace is left out here, so an out list may share its name with a global function or
  // type, unlike a field or a named subauto.
  if (member_name_taken(pass, type, node->name, &what, &where))
    return report_redefinition(pass, node->line, what, where);
  NODE* event_node = node->child;
  if (int errors = evaluate_without_code(pass.context, event_node)) return errors;
  // This refers into the context rather than copying, so a further evaluation before its last use
  // would change it.
  const TYPE_REF& e = pass.context.result;
  // Either an event type or a value of one will do, but not an array of events.
  bool is_event =
      (e.category == REF_TYPE || is_value(e)) && e.rank == 0 && target_kind(e) == TYPE_EVENT;
  if (!is_event)
    return report_error(pass.compiler, DIAG_KSL1065, event_node ? event_node->line : node->line,
                        {{"name", descriptor_text(e)}});
  TYPE* event = e.type();
  if (is_completed(event))
    create_out_actions(type, node, event);
  else  // its constructors are known once its own declaration has been walked
    pass.compiler.waiting_out_lists.emplace(event, std::make_pair(type, node));
  // Recorded in both cases, so that member_name_taken knows the name while the list is still
  // waiting for its event.
  type->out_lists.emplace(node->name, event);
  return 0;
}

// KSL1057 once per event type for the step kinds and once for out lists.
struct EVENT_MEMBER_REPORTS {
  // Shared by subauto, step, loop and fixed: the first of them in an event is reported under its
  // own keyword, the rest are silent.
  bool steps = false;
  bool out = false;
};

int refuse_in_event(PASS2& pass, TYPE* type, NODE* member, bool* reported, const char* keyword) {
  // Returning 0 for a repeat keeps the error count equal to the number of messages.
  if (*reported) return 0;
  *reported = true;
  return report_error(pass.compiler, DIAG_KSL1057, member->line,
                      {{"name", type_text(type)}, {"type", keyword}});
}

int declare_member(PASS2& pass, TYPE* type, NODE* member, EVENT_MEMBER_REPORTS& reports) {
  bool event = type->kind == TYPE_EVENT;
  switch (member->kind) {
    case NODE_FIELD_DECL: return declare_field(pass, type, member);
    case NODE_METHOD_DECL:
    case NODE_CONSTRUCTOR_DECL:
    case NODE_OPERATOR_DECL: return declare_method(pass, type, member);
    case NODE_SUBAUTO:
    case NODE_STEP:
    case NODE_LOOP:
    case NODE_FIXED:
      if (event)
        return refuse_in_event(pass, type, member, &reports.steps, step_keyword(member->kind));
      if (member->kind == NODE_SUBAUTO) return declare_subauto(pass, type, member);
      // Steps are only collected here as nodes, in source order; nothing in them is evaluated.
      type->steps.push_back(member);
      return 0;
    case NODE_OUT_LIST: {
      // Even in an event the list is still declared after the refusal, so errors of its own are
      // reported and added to the count.
      int errors = event ? refuse_in_event(pass, type, member, &reports.out, "out") : 0;
      return errors + declare_out_list(pass, type, member);
    }
    default: return 0;
  }
}

// The TYPE pass 1 made of this declaration.
TYPE* declared_type(PASS2& pass, NODE* declaration) {
  TYPE* type = find_type(namespace_scope(pass.compiler.global_namespace), declaration->name,
                         LOOKUP_QUALIFIED);
  return type && type->module == &pass.module && type->line == declaration->line ? type : nullptr;
}

}  // namespace

bool is_completed(const TYPE* type) {
  if (!type->module) return true;
  return type->kind == TYPE_STRUCT ? type->default_constructor != nullptr
                                   : type->destructor != nullptr;
}

bool member_name_taken(PASS2& pass, TYPE* type, NAME_ID name, std::string* what,
                       DECLARATION_LOCATION* where, bool with_namespace) {
  LOOKUP_SCOPE scope = type_scope(type);
  if (with_namespace) scope.qualifier = pass.compiler.global_namespace;
  LOOKUP_RESULT found = lookup_in(scope, name, LOOKUP_QUALIFIED);
  // A function is shown with its full signature, anything else by its bare name.
  if (found.found == FOUND_FUNCTION) {
    *what = method_text(*found.ref.method());
    *where = found.where;
    return true;
  }
  *what = name_text(name);
  if (found.found != FOUND_NOTHING) {
    *where = found.where;
    return true;
  }
  // Reached only when the lookup found nothing, so the list has no out action under this name. On
  // a false result what has been filled in but where is untouched.
  if (!type->out_lists.count(name)) return false;
  // An out list still waiting for its event's constructors: point at its declaration.
  *where = DECLARATION_LOCATION{type->module, -1};
  for (const auto& [event, waiting] : pass.compiler.waiting_out_lists)
    if (waiting.first == type && waiting.second->name == name) where->line = waiting.second->line;
  return true;
}

int declare_type_members(PASS2& pass, TYPE* type, NODE* declaration) {
  NODE* members_item = declaration->child ? declaration->child->next : nullptr;
  EVENT_MEMBER_REPORTS reports;
  int errors = 0;
  for (NODE* member : SOURCE_ORDER(pass.compiler, item_part(members_item))) {
    int e = declare_member(pass, type, member, reports);
    errors += e;
    pass.errors += e;
  }
  int completion = complete_type(pass, type);
  pass.errors += completion;
  return errors + completion;
}

int declare_members(COMPILER_CONTEXT& compiler, MODULE& module) {
  PASS2 pass{compiler, module, CHECK_CONTEXT{}, 0};
  pass.context.compiler = &compiler;
  pass.context.module = &module;
  pass.context.qualifier = compiler.global_namespace;
  for (NODE* declaration : SOURCE_ORDER(compiler, module.root)) {
    if (declaration->kind == NODE_FUNCTION_DECL) {
      METHOD* m = nullptr;
      int errors =
          declare_function(pass, declaration, METHOD_FUNCTION, compiler.global_namespace, &m);
      if (!errors && pass.errors == 0) compiler.global_namespace->functions.push_back(m);
      pass.errors += errors;
    } else if (declaration->kind == NODE_STRUCT || declaration->kind == NODE_AUTO ||
               declaration->kind == NODE_EVENT_DECL) {
      if (TYPE* type = declared_type(pass, declaration))
        declare_type_members(pass, type, declaration);
    }
  }
  return pass.errors;
}
