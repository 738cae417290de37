// Hand-built model objects for the back end's unit tests: types, fields, methods and
// instruction lists made directly, the C text written into a string.
#pragma once

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "backend/c_generator.h"
#include "backend/c_naming.h"
#include "backend/module_writer.h"
#include "semantic/compiler_context.h"

class MODEL_FIXTURE {
 public:
  MODEL_FIXTURE() { module.display_name = "m"; }

  TYPE* builtin(int which) { return context.builtin[which]; }
  TYPE_REF ref(TYPE* type, int rank = 0, bool by_reference = false) {
    return type_ref_of(type, rank, by_reference);
  }
  TYPE_REF value(TYPE* type, int rank = 0) { return TYPE_REF{REF_VALUE, rank, 0, type}; }

  TYPE* make_type(const char* name, TYPE_KIND kind, int size = 4) {
    TYPE* t = arena_new<TYPE>(module.model_arena);
    t->kind = kind;
    t->name = intern(name);
    t->name_space = context.global_namespace;
    t->module = &module;
    t->size = size;
    push_member(MEMBER_TYPE, t);
    return t;
  }
  // Fields are given in source order; the model keeps them reversed.
  void add_field(TYPE* type, const char* name, TYPE_REF field_type) {
    FIELD f;
    f.name = intern(name);
    f.type = field_type;
    type->fields.insert(type->fields.begin(), f);
  }
  METHOD* make_method(METHOD_KIND kind, const char* name, void* owner, TYPE_REF result,
                      std::vector<PARAM> params = {}, bool in_chain = true) {
    METHOD* m = arena_new<METHOD>(module.model_arena);
    m->kind = kind;
    m->name = intern(name);
    m->owner = owner;
    m->result = result;
    m->params = std::move(params);
    m->module = &module;
    if (kind != METHOD_FUNCTION) static_cast<TYPE*>(owner)->methods.push_back(m);
    if (in_chain) push_member(MEMBER_METHOD, m);
    return m;
  }
  METHOD* make_function(const char* name, TYPE_REF result, std::vector<PARAM> params = {}) {
    METHOD* m =
        make_method(METHOD_FUNCTION, name, context.global_namespace, result, std::move(params));
    m->body = &dummy_body;
    return m;
  }
  PARAM param(const char* name, TYPE_REF type, PARAM_MODE mode = PARAM_BY_VALUE) {
    PARAM p;
    p.name = name ? intern(name) : EMPTY_NAME;
    p.type = type;
    if (mode != PARAM_BY_VALUE) p.type.by_reference = 1;
    p.mode = mode;
    return p;
  }
  TYPE_REF void_ref() { return ref(builtin(BUILTIN_VOID)); }

  // Gives a type the special members the declaration pass would create for it.
  METHOD* add_default_constructor(TYPE* t) {
    METHOD* c = make_method(METHOD_CONSTRUCTOR, name_text(t->name).c_str(), t, void_ref());
    t->default_constructor = c;
    return c;
  }
  METHOD* add_destructor(TYPE* t) {
    METHOD* d = make_method(METHOD_DESTRUCTOR, ("~" + name_text(t->name)).c_str(), t, void_ref());
    t->destructor = d;
    return d;
  }
  void add_copy_and_assignment(TYPE* t) {
    t->copy_constructor = make_method(METHOD_CONSTRUCTOR, name_text(t->name).c_str(), t, void_ref(),
                                      {param(nullptr, ref(t), PARAM_INOUT)});
    t->assignment =
        make_method(METHOD_OPERATOR, "=", t, void_ref(), {param(nullptr, ref(t), PARAM_INOUT)});
  }

  // The text declare_type writes for `type` into a fresh file.
  std::string declare(const TYPE_REF& type) {
    std::ostringstream out;
    EMIT_CONTEXT emit;
    C_GENERATOR g(context, out, emit);
    g.declare_type(type);
    return out.str();
  }
  // The whole module file text of the members made so far.
  std::string module_text() {
    std::ostringstream out;
    EMIT_CONTEXT emit;
    C_GENERATOR g(context, out, emit);
    MODULE_WRITER(g).write(module);
    return out.str();
  }

  COMPILER_CONTEXT context;
  MODULE module;
  NODE dummy_body;

 private:
  void push_member(MEMBER_KIND kind, void* target) {
    MODULE_MEMBER* m = arena_new<MODULE_MEMBER>(module.model_arena);
    m->kind = kind;
    m->target = target;
    m->next = module.members;
    module.members = m;
  }
};

// Instruction list under construction; each add returns the new instruction's index.
class CODE_BUILDER {
 public:
  explicit CODE_BUILDER(CODE& code) : code(code) {}
  int add(OPCODE opcode, std::vector<int> operands = {}, TYPE_REF descriptor = {},
          const char* name = nullptr, METHOD* method = nullptr) {
    INSTRUCTION ins;
    ins.opcode = opcode;
    ins.operands = std::move(operands);
    ins.descriptor = descriptor;
    if (name) ins.name = intern(name);
    ins.method = method;
    for (int op : ins.operands)
      if (opcode != OP_VARIABLE && op >= 0 && op < static_cast<int>(code.size()))
        code[op].used = true;
    code.push_back(ins);
    return static_cast<int>(code.size()) - 1;
  }
  CODE& code;
};

// Joins lines with line feeds, each line ending with one.
inline std::string lines(std::initializer_list<const char*> list) {
  std::string text;
  for (const char* l : list) text += std::string(l) + "\n";
  return text;
}

// Runs gcc on C text as the build compiles generated files (32-bit, UTF-16 wide
// literals, the runtime header) and returns its diagnostics; empty when it compiled.
// With a `program` path it is also linked with the runtime into that executable.
std::string compile_c(const std::string& text, const std::string& program = "");
