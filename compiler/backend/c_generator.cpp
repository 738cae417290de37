#include "backend/c_generator.h"

#include "backend/c_naming.h"

const TARGET_SETTINGS& default_target_settings() {
  static const TARGET_SETTINGS defaults;
  return defaults;
}

std::string temporary_name(int number) { return "__kesl_tmp_" + std::to_string(number); }

void C_GENERATOR::write_line(std::string_view indentation, std::string_view text) {
  if (!line_directives) {
    out << indentation << text << '\n';
    return;
  }
  std::string whole;
  whole.reserve(indentation.size() + text.size() + 1);
  whole.append(indentation).append(text) += '\n';
  line_directives->write(out, whole);
}

std::string this_prefix(const TYPE* owner) {
  return owner->kind == TYPE_STRUCT ? "__kesl_this->" : "__kesl_this->ptr->";
}

// Pair structures come before any data structure that holds them: a pair only points at
// its data structure, so its tag can be known at file scope before any field or prototype
// uses it. This is what lets types refer to themselves (`auto A { A next; }`) or to each
// other, also through a struct held by value (`struct P { A a; }` inside `auto A`).
void C_GENERATOR::declare_type(const TYPE_REF& type) {
  if (!type.type()) return;
  SOURCE_LINE_SCOPE file_scope(line_directives, 0);  // declarations belong to no kesl line
  bool reference = is_reference(type);
  if (!reference && !is_struct_value(type)) return;
  TYPE_REF key = declaration_key(type);
  if (!emit.declared_type_keys.insert({key.type(), key.rank}).second) return;
  emit.declared_types.insert(key);

  if (reference) declare_pair(key);
  if (key.rank == 0 && key.type()->kind != TYPE_NULL) write_data_structure(key);
  if (key.rank > 0) declare_type(type_ref_of(key.type(), key.rank - 1));
  // extern: module files only declare the tables; _typeinfo.c defines them. A bare
  // `void * x[];` would be a tentative definition in every module file.
  if (reference && key.type()->kind != TYPE_NULL)
    column0("extern void * __kesl_ti_" + type_key(key) + "[];");
}

void C_GENERATOR::declare_pair(const TYPE_REF& key) {
  if (key.type()->kind == TYPE_NULL) return;  // the runtime's __kesl_ref_t
  if (!emit.declared_pairs.insert({key.type(), key.rank}).second) return;
  column0("struct " + pair_tag(key) + " {");
  column0("\t__kesl_int* ref;");
  if (key.rank == 0)
    column0("\tstruct " + data_tag(key.type()) + "* ptr;");
  else
    column0("\t" + c_type_text(type_ref_of(key.type(), key.rank - 1)) + "* ptr;");
  column0("};");
}

void C_GENERATOR::write_data_structure(const TYPE_REF& key) {
  TYPE* t = key.type();
  // Struct fields must be complete before this structure; reference fields only need
  // their pair. Their own structures wait until the outermost structure being written is
  // complete: in `struct Held { Plain p; }` with `struct Plain { Named n; }` and
  // `auto Named { Held h; }`, Named's structure needs Held's, which is still open when
  // Plain's is done.
  ++emit.open_structures;
  for (auto f = t->fields.rbegin(); f != t->fields.rend(); ++f) {
    if (is_reference(f->type)) {
      declare_pair(declaration_key(f->type));
      emit.waiting_structures.push_back(f->type);
    } else {
      declare_type(f->type);
    }
  }
  column0("struct " + data_tag(t) + " {");
  bool has_member = !t->fields.empty() || !t->out_lists.empty();
  if (!t->relax_points.empty()) {
    column0("\t__kesl_int __kesl_relax;");
    has_member = true;
  }
  if (t->relax_stack_size > 0) {
    column0("\t__kesl_byte __kesl_stack[" + std::to_string(t->relax_stack_size) + "];");
    has_member = true;
  }
  for (const SUBAUTO& s : t->subautos) {
    std::string id = std::to_string(s.id);
    if (!s.relax_points.empty()) {
      column0("\t__kesl_int __kesl_relax_" + id + ";");
      has_member = true;
    }
    if (s.relax_stack_size > 0) {
      column0("\t__kesl_byte __kesl_stack_" + id + "[" + std::to_string(s.relax_stack_size) + "];");
      has_member = true;
    }
  }
  for (const auto& [name, event] : t->out_lists) column0("\tvoid * " + out_list_member(name) + ";");
  for (auto f = t->fields.rbegin(); f != t->fields.rend(); ++f)
    column0("\t" + c_type_text(f->type) + " " + c_identifier(f->name) + ";");
  if (!has_member) column0("\t__kesl_int __kesl_dummy_" + std::to_string(emit.next_dummy++) + ";");
  column0("};");
  if (t->destructor) declare_function(t->destructor);
  if (--emit.open_structures > 0) return;
  while (!emit.waiting_structures.empty()) {
    TYPE_REF next = emit.waiting_structures.front();
    emit.waiting_structures.erase(emit.waiting_structures.begin());
    declare_type(next);
  }
}

void C_GENERATOR::declare_function(const METHOD* method) {
  if (!method) return;
  SOURCE_LINE_SCOPE file_scope(line_directives, 0);
  if (method->kind != METHOD_FUNCTION) declare_type(type_ref_of(method->owner_type()));
  if (emit.declared_functions.count(method)) return;
  std::string text = prototype(method);
  // The prototype may have declared types that declare this very function (a
  // destructor met through its own type), so look again before writing.
  if (!emit.declared_functions.insert(method).second) return;
  column0(text + ";");
}

static bool is_builtin_constructor(const METHOD* m) {
  if (m->kind != METHOD_CONSTRUCTOR) return false;
  const TYPE* owner = m->owner_type();
  return (owner->flags & MOD_EXTERN) && (owner->kind == TYPE_AUTO || owner->kind == TYPE_EVENT);
}

std::string C_GENERATOR::parameter_name(const METHOD* method, size_t position) const {
  NAME_ID name = method->params[position].name;
  if (name != EMPTY_NAME && name != NO_NAME) return c_identifier(name);
  const TYPE* owner = method->kind == METHOD_FUNCTION ? nullptr : method->owner_type();
  bool implicit_copy =
      owner && !method->body && (owner->copy_constructor == method || owner->assignment == method);
  return implicit_copy ? "__kesl_src" : "__kesl_dummy_arg_" + std::to_string(position);
}

std::string C_GENERATOR::prototype(const METHOD* method, const std::string& name,
                                   const std::string& this_name) {
  for (auto p = method->params.rbegin(); p != method->params.rend(); ++p) declare_type(p->type);
  declare_type(method->result);
  bool builtin_constructor = is_builtin_constructor(method);
  std::string text = builtin_constructor ? "void*" : c_type_text(method->result);
  text += " " + (name.empty() ? function_c_name(method) : name) + "(";
  bool has_this =
      method->kind != METHOD_FUNCTION && !(method->flags & MOD_STATIC) && !builtin_constructor;
  if (has_this) {
    text += c_type_text(type_ref_of(method->owner_type(), 0, true)) + " " + this_name;
    if (!method->params.empty()) text += ", ";
  }
  for (size_t i = 0; i < method->params.size(); ++i) {
    if (i) text += ", ";
    text += c_type_text(method->params[i].type) + " " + parameter_name(method, i);
  }
  return text + ")";
}
