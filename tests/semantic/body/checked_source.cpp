/*
 * Runs source text through the front end as a single module and keeps the outcome for tests to
 * query. The constructor parses, declares types, declares members and checks bodies, stopping at
 * the first stage that reports errors. The lookups then search the types and members those stages
 * left behind.
 */
#include "checked_source.h"

#include <gtest/gtest.h>

#include "frontend/source_parser.h"
#include "semantic/declarations.h"
#include "semantic/statements.h"

CHECKED_SOURCE::CHECKED_SOURCE(const std::string& source) {
  compiler.diagnostics.set_stream(&output_);
  auto owned = std::make_unique<MODULE>();
  owned->display_name = "m.kesl";
  owned->source_path = "m.kesl";
  module = owned.get();
  compiler.modules.emplace("m.kesl", std::move(owned));
  compiler.set_info("m.kesl");

  std::istringstream in(source);
  PARSE_RESULT parsed = parse_module(compiler, *module, in);
  module->root = parsed.root;
  if (parsed.failed) {
    // A failed parse without counted syntax errors still gives 1, so errors is not zero.
    errors = parsed.syntax_errors > 0 ? parsed.syntax_errors : 1;
    return;
  }
  module->state = MODULE_PARSED;
  if ((errors = declare_types(compiler, *module))) return;
  if ((errors = declare_members(compiler, *module))) return;
  bodies_checked = true;
  errors = check_bodies(compiler, *module);
}

TYPE* CHECKED_SOURCE::type(const std::string& name) const {
  for (TYPE* t : compiler.global_namespace->types)
    if (name_text(t->name) == name) return t;
  return nullptr;
}

METHOD* CHECKED_SOURCE::method(const std::string& name) const {
  std::string owner, member = name;
  if (auto dot = name.find('.'); dot != std::string::npos) {
    owner = name.substr(0, dot);
    member = name.substr(dot + 1);
  }
  for (MODULE_MEMBER* m = module->members; m; m = m->next) {
    if (m->kind != MEMBER_METHOD) continue;
    METHOD* method = m->method();
    if (name_text(method->name) != member) continue;
    // Functions are rejected before owner_type() is asked. Without a dot in the name, the first
    // method with that name wins.
    if (!owner.empty() &&
        (method->kind == METHOD_FUNCTION || name_text(method->owner_type()->name) != owner))
      continue;
    return method;
  }
  return nullptr;
}

const CODE& CHECKED_SOURCE::code_of(const std::string& name) const {
  // Static, because a reference to it is returned when the expectation fails.
  static const CODE none;
  METHOD* found = method(name);
  EXPECT_NE(found, nullptr) << "no method " << name;
  return found ? found->code : none;
}
