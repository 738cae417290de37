// Pass 1 (type declarations), modifier lists and the model helpers.
#include "semantic/declarations_pass.h"

namespace {

// The default covers NODE_EXTERN. fold_modifiers asks for a text only after modifier_bit gave a
// nonzero bit, so no kind outside these five gets here.
const char* modifier_text(NODE_KIND kind) {
  switch (kind) {
    case NODE_PUBLIC: return "public";
    case NODE_PRIVATE: return "private";
    case NODE_PROTECTED: return "protected";
    case NODE_STATIC: return "static";
    default: return "extern";
  }
}

// The zero for other kinds makes fold_modifiers pass over such a node: it matches no flag and adds
// none.
int modifier_bit(NODE_KIND kind) {
  switch (kind) {
    case NODE_PUBLIC: return MOD_PUBLIC;
    case NODE_PRIVATE: return MOD_PRIVATE;
    case NODE_PROTECTED: return MOD_PROTECTED;
    case NODE_STATIC: return MOD_STATIC;
    case NODE_EXTERN: return MOD_EXTERN;
    default: return 0;
  }
}

// At most one of these may be set on a declaration.
constexpr int ACCESS_BITS = MOD_PUBLIC | MOD_PROTECTED | MOD_PRIVATE;

// The kind of type a declaration declares; no kind for any other node.
TYPE_KIND type_kind(NODE_KIND node_kind) {
  switch (node_kind) {
    case NODE_STRUCT: return TYPE_STRUCT;
    case NODE_AUTO: return TYPE_AUTO;
    case NODE_EVENT_DECL: return TYPE_EVENT;
    default: return TYPE_KIND{};
  }
}

// Prepends, so the member list runs from the newest declaration to the oldest. The target is
// untyped: `kind` must name what it really points at.
void push_member(MODULE& module, MEMBER_KIND kind, void* target) {
  MODULE_MEMBER* member = arena_new<MODULE_MEMBER>(module.model_arena);
  member->kind = kind;
  member->target = target;
  member->next = module.members;
  module.members = member;
}

// KSL1016 when a type of that name is already in the namespace.
int check_type_name(COMPILER_CONTEXT& compiler, TYPE* type) {
  // declare_types appends the new type to the namespace only after this check, so the lookup
  // cannot find the type itself.
  TYPE* earlier =
      find_type(namespace_scope(compiler.global_namespace), type->name, LOOKUP_QUALIFIED);
  if (!earlier) return 0;
  std::string name = name_text(type->name);
  report_error(compiler, DIAG_KSL1016, type->line, {{"name", name}});
  report_declaration_note(compiler, name, earlier->module, earlier->line);
  return 1;
}

}  // namespace

TYPE* add_type(MODULE& module) {
  TYPE* type = arena_new<TYPE>(module.model_arena);
  push_member(module, MEMBER_TYPE, type);
  return type;
}

METHOD* add_method(MODULE& module) {
  METHOD* method = arena_new<METHOD>(module.model_arena);
  push_member(module, MEMBER_METHOD, method);
  return method;
}

int fold_modifiers(COMPILER_CONTEXT& compiler, NODE* modifier_chain, int* flags) {
  for (NODE* modifier : SOURCE_ORDER(compiler, modifier_chain)) {
    int bit = modifier_bit(modifier->kind);
    // The second test catches two different access modifiers: for `public private`, MOD_PUBLIC is
    // already in the flags when `private` arrives, so the error names `private`. The first test
    // catches plain repeats such as `static static`.
    bool repeated = (*flags & bit) || ((bit & ACCESS_BITS) && (*flags & ACCESS_BITS));
    if (repeated)
      return report_error(compiler, DIAG_KSL1049, modifier->line,
                          {{"name", modifier_text(modifier->kind)}});
    *flags |= bit;
  }
  return 0;
}

int declare_types(COMPILER_CONTEXT& compiler, MODULE& module) {
  int errors = 0;
  // Source order makes the later of two equal names the one reported, and numbers events as
  // written.
  for (NODE* declaration : SOURCE_ORDER(compiler, module.root)) {
    TYPE_KIND kind = type_kind(declaration->kind);
    if (!kind) continue;
    TYPE* type = add_type(module);
    type->kind = kind;
    type->name_space = compiler.global_namespace;
    type->name = declaration->name;
    type->module = &module;
    type->line = declaration->line;
    int found = fold_modifiers(compiler, item_part(declaration->child), &type->flags);
    found += check_type_name(compiler, type);
    if (kind == TYPE_EVENT) type->event_id = compiler.next_event_id++;
    errors += found;
    // Tests the running total, not `found`: after one failure no later type enters the namespace,
    // though each is still checked and stays in the module's member list.
    if (errors == 0) compiler.global_namespace->types.push_back(type);
  }
  return errors;
}
