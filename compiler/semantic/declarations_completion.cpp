// Completing a type after its members: the automaton body, the field order, the
// special constructors, the implicit members, and the declarations that waited for it.
#include <algorithm>

#include "semantic/declarations_pass.h"

namespace {

TYPE_REF void_result(COMPILER_CONTEXT& compiler) {
  return type_ref(compiler.builtin[BUILTIN_VOID]);
}

// An implicit member: no declaration location, so no note ever points at it.
METHOD* add_implicit(PASS2& pass, TYPE* type, METHOD_KIND kind, NAME_ID name) {
  METHOD* m = add_method(*type->module);
  m->kind = kind;
  m->name = name;
  m->owner = type;
  m->flags = type->flags & MOD_EXTERN;
  m->result = void_result(pass.compiler);
  type->methods.push_back(m);
  return m;
}

void add_automaton_body(PASS2& pass, TYPE* type) {
  if (type->steps.empty() && type->subautos.empty() && type->kind != TYPE_AUTO) return;
  METHOD* m = add_method(*type->module);
  m->kind = METHOD_AUTO;
  m->name = pass.compiler.names.auto_;
  m->module = type->module;
  m->line = type->line;
  m->owner = type;
  m->result = void_result(pass.compiler);
  m->flags = type->flags & (MOD_STATIC | MOD_EXTERN);
  type->methods.push_back(m);
  type->automaton = m;
}

int classify_constructors(PASS2& pass, TYPE* type) {
  int errors = 0;
  for (auto it = type->methods.rbegin(); it != type->methods.rend(); ++it) {
    METHOD* m = *it;
    if (m->kind != METHOD_CONSTRUCTOR) continue;
    if (m->params.empty()) {
      type->default_constructor = m;
      continue;
    }
    const PARAM& p = m->params[0];
    if (m->params.size() != 1 || p.type.rank != 0 || p.type.target != type) continue;
    type->copy_constructor = m;
    if (type->kind == TYPE_STRUCT && !p.type.by_reference)
      errors += report_error(pass.compiler, DIAG_KSL1042, m->line, {{"name", method_text(*m)}});
  }
  return errors;
}

bool has_constructor(const TYPE* type) {
  return std::any_of(type->methods.begin(), type->methods.end(),
                     [](const METHOD* m) { return m->kind == METHOD_CONSTRUCTOR; });
}

void add_implicit_constructor(PASS2& pass, TYPE* type) {
  bool wanted = (type->kind == TYPE_STRUCT && !type->default_constructor) || !has_constructor(type);
  if (!wanted) return;
  METHOD* m = add_implicit(pass, type, METHOD_CONSTRUCTOR, type->name);
  type->default_constructor = m;
  if (type->kind != TYPE_EVENT) return;
  // One parameter per field in source order (the field list is reversed by now).
  for (auto field = type->fields.rbegin(); field != type->fields.rend(); ++field) {
    PARAM p;
    p.type = field->type;
    p.name = field->name;
    m->params.push_back(p);
  }
  type->fieldwise_constructor = m;
  type->default_constructor = nullptr;
}

// Whether the type owns something to release: references, subscriptions, an automaton's
// relax state. A by-value struct that is not completed
// yet cannot tell: the holder waits for it (and is given its members when it turns out
// to need them).
bool needs_destruction(PASS2& pass, TYPE* type) {
  // Out lists hold subscriptions that must be given back, like reference fields.
  if (type->automaton || !type->out_lists.empty()) return true;
  bool needs = false;
  for (const FIELD& field : type->fields) {
    if (is_reference(field.type)) return true;
    if (field.type.rank != 0 || target_kind(field.type) != TYPE_STRUCT) continue;
    TYPE* held_type = field.type.type();
    if (is_completed(held_type))
      needs |= held_type->destructor != nullptr;
    else
      pass.compiler.waiting_holders.emplace(held_type, type);
  }
  return needs;
}

PARAM self_parameter(TYPE* type) {
  PARAM p;
  p.type = TYPE_REF{REF_TYPE, 0, 1, type};
  p.name = EMPTY_NAME;
  return p;
}

void add_destruction_members(PASS2& pass, TYPE* type) {
  if (!type->destructor)
    type->destructor =
        add_implicit(pass, type, METHOD_DESTRUCTOR, intern("~" + name_text(type->name)));
  if (type->kind != TYPE_STRUCT) return;
  if (!type->copy_constructor) {
    type->copy_constructor = add_implicit(pass, type, METHOD_CONSTRUCTOR, type->name);
    type->copy_constructor->params.push_back(self_parameter(type));
  }
  if (!type->assignment) {
    type->assignment = add_implicit(pass, type, METHOD_OPERATOR, pass.compiler.names.assign);
    type->assignment->params.push_back(self_parameter(type));
  }
}

// A struct that turned out to need destruction passes the need on to the structs that
// hold it by value and were completed before it.
void pass_destruction_need_on(PASS2& pass, TYPE* type) {
  std::vector<TYPE*> work{type};
  while (!work.empty()) {
    TYPE* held_type = work.back();
    work.pop_back();
    auto [first, last] = pass.compiler.waiting_holders.equal_range(held_type);
    std::vector<TYPE*> holders;
    for (auto it = first; it != last; ++it) holders.push_back(it->second);
    pass.compiler.waiting_holders.erase(first, last);
    for (TYPE* holder : holders) {
      if (holder->destructor) continue;
      add_destruction_members(pass, holder);
      work.push_back(holder);
    }
  }
}

void release_waiting_out_lists(PASS2& pass, TYPE* event) {
  auto [first, last] = pass.compiler.waiting_out_lists.equal_range(event);
  for (auto it = first; it != last; ++it)
    create_out_actions(it->second.first, it->second.second, event);
  pass.compiler.waiting_out_lists.erase(first, last);
}

}  // namespace

void create_out_actions(TYPE* owner, NODE* list, TYPE* event) {
  std::vector<METHOD*> constructors;
  for (METHOD* m : event->methods)
    if (m->kind == METHOD_CONSTRUCTOR) constructors.push_back(m);
  for (METHOD* constructor : constructors) {
    METHOD* action = add_method(*owner->module);
    action->kind = METHOD_OUT_ACTION;
    action->name = list->name;
    action->module = owner->module;
    action->line = list->line;
    action->owner = owner;
    action->result = constructor->result;
    action->params = constructor->params;
    owner->methods.push_back(action);
  }
}

int complete_type(PASS2& pass, TYPE* type) {
  add_automaton_body(pass, type);
  std::reverse(type->fields.begin(), type->fields.end());
  type->field_index.forget();
  int errors = classify_constructors(pass, type);
  add_implicit_constructor(pass, type);
  bool needs = needs_destruction(pass, type);
  if (type->kind != TYPE_STRUCT || needs) add_destruction_members(pass, type);
  if (type->kind == TYPE_EVENT) release_waiting_out_lists(pass, type);
  if (type->kind == TYPE_STRUCT && needs) pass_destruction_need_on(pass, type);
  return errors;
}
