// Hand-built model pieces for the tests that need no parser: a compiler context with
// one module, and shorthands for types, methods and parameters.
#pragma once

#include <sstream>
#include <string>

#include "semantic/compiler_context.h"
#include "semantic/declarations.h"
#include "semantic/descriptor.h"

class DECL_MODEL_FIXTURE {
 public:
  DECL_MODEL_FIXTURE() {
    auto owned = std::make_unique<MODULE>();
    owned->display_name = "m.kesl";
    module = owned.get();
    compiler.modules["m.kesl"] = std::move(owned);
    compiler.diagnostics.set_stream(&output);
    compiler.set_info("m.kesl");
  }

  TYPE* builtin(int which) const { return compiler.builtin[which]; }
  TYPE_REF ref(int which, int rank = 0, REF_CATEGORY category = REF_TYPE) const {
    return TYPE_REF{category, rank, 0, builtin(which)};
  }

  TYPE* type(const std::string& name, TYPE_KIND kind, int line = 1) {
    TYPE* t = add_type(*module);
    t->kind = kind;
    t->name = intern(name);
    t->name_space = compiler.global_namespace;
    t->module = module;
    t->line = line;
    compiler.global_namespace->types.push_back(t);
    return t;
  }

  // A method of `owner` (a TYPE, or the namespace for a global function).
  METHOD* method(const std::string& name, METHOD_KIND kind, void* owner, TYPE_REF result,
                 int line = 1) {
    METHOD* m = add_method(*module);
    m->kind = kind;
    m->name = intern(name);
    m->owner = owner;
    m->result = result;
    m->module = module;
    m->line = line;
    return m;
  }

  static PARAM param(TYPE_REF type, PARAM_MODE mode = PARAM_BY_VALUE,
                     const std::string& name = "") {
    PARAM p;
    p.type = type;
    p.type.by_reference = mode != PARAM_BY_VALUE;
    p.mode = mode;
    p.name = name.empty() ? EMPTY_NAME : intern(name);
    return p;
  }

  std::string take_output() {
    std::string text = output.str();
    output.str("");
    return text;
  }

  COMPILER_CONTEXT compiler;
  MODULE* module = nullptr;
  std::ostringstream output;
};
