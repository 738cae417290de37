/*
 * Runs the compile stages in rounds over all modules, so that a later round can rely on what the
 * earlier one entered for every module. The state stored in each module carries it from round to
 * round: a module that fails a stage keeps its old state and is passed over afterwards, while the
 * others go on. Errors from all rounds add up in one count, and the lookups search whatever was
 * entered, even after a failure.
 */
#include "compiled_source.h"

#include "frontend/source_parser.h"
#include "semantic/declarations.h"
#include "semantic/statements.h"

COMPILED_SOURCE::COMPILED_SOURCE(const std::string& source, COMPILE_OPTIONS options)
    : COMPILED_SOURCE(std::map<std::string, std::string>{{"m.kesl", source}}, options) {}

COMPILED_SOURCE::COMPILED_SOURCE(const std::map<std::string, std::string>& modules,
                                 COMPILE_OPTIONS options)
    : sources_(modules) {
  // Must come before run(), or the first diagnostics would miss the captured text.
  compiler.diagnostics.set_stream(&output_);
  for (const auto& [name, text] : modules) {
    auto owned = std::make_unique<MODULE>();
    owned->display_name = name;
    owned->source_path = name;
    compiler.modules.emplace(name, std::move(owned));
  }
  run(options);
}

// Modules are visited in name order, because the map is sorted; ids handed out across modules
// depend on it.
void COMPILED_SOURCE::run(COMPILE_OPTIONS options) {
  for (auto& [name, module] : compiler.modules) {
    compiler.set_info(name);
    output_ << name << '\n';
    std::istringstream in(sources_[name]);
    PARSE_RESULT parsed = parse_module(compiler, *module, in);
    module->root = parsed.root;
    if (parsed.failed) {
      errors += parsed.syntax_errors;
      continue;
    }
    module->state = MODULE_PARSED;
    int e = declare_types(compiler, *module);
    errors += e;
    if (!e) module->state = MODULE_DECLARED;
  }
  for (auto& [name, module] : compiler.modules) {
    if (module->state != MODULE_DECLARED) continue;
    compiler.set_info(name);
    int e = declare_members(compiler, *module);
    errors += e;
    if (!e) module->state = MODULE_CHECKED;
  }
  // Counts as one error at most, whatever the check returns.
  if (options.entry_point && errors == 0) errors += check_entry_point(compiler) ? 1 : 0;
  std::map<std::string, int> body_errors;
  for (auto& [name, module] : compiler.modules) {
    if (module->state != MODULE_CHECKED) continue;
    compiler.set_info(name);
    body_errors[name] = check_bodies(compiler, *module);
    errors += body_errors[name];
  }
  for (auto& [name, module] : compiler.modules) {
    // A module whose bodies failed still has state MODULE_CHECKED, so its own error count has to
    // be tested too.
    if (module->state != MODULE_CHECKED || body_errors[name]) continue;
    compiler.set_info(name);
    errors += compute_value_sizes(compiler, *module);
  }
}

TYPE* COMPILED_SOURCE::type(const std::string& name) const {
  for (TYPE* t : compiler.global_namespace->types)
    if (name_text(t->name) == name) return t;
  return nullptr;
}

MODULE* COMPILED_SOURCE::module(const std::string& name) const {
  auto found = compiler.modules.find(name);
  return found == compiler.modules.end() ? nullptr : found->second.get();
}

METHOD* COMPILED_SOURCE::method(const std::string& name) const {
  std::string owner, member = name;
  if (auto dot = name.find('.'); dot != std::string::npos) {
    owner = name.substr(0, dot);
    member = name.substr(dot + 1);
  }
  // An unqualified name also matches a method of any type, and the first module in name order
  // wins.
  for (const auto& [module_name, module] : compiler.modules) {
    for (MODULE_MEMBER* m = module->members; m; m = m->next) {
      if (m->kind != MEMBER_METHOD) continue;
      METHOD* method = m->method();
      if (name_text(method->name) != member) continue;
      bool global = method->kind == METHOD_FUNCTION;
      // A function is ruled out before owner_type() is asked for.
      if (!owner.empty() && (global || name_text(method->owner_type()->name) != owner)) continue;
      return method;
    }
  }
  return nullptr;
}
