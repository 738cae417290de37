#include "backend/module_writer.h"

#include "backend/borrowing_entry.h"
#include "backend/c_naming.h"
#include "backend/code_writer.h"
#include "backend/emit_automata.h"
#include "backend/emit_constructors.h"
#include "backend/prepare_code.h"
#include "semantic/visible_declarations.h"

namespace {

// Constructors are left out because they are written with their type, and an automaton method
// counts even without a body.
bool has_code(const METHOD* m) {
  if (m->kind == METHOD_AUTO) return true;
  if (!m->body) return false;
  return m->kind == METHOD_FUNCTION || m->kind == METHOD_MEMBER || m->kind == METHOD_OPERATOR;
}

const TYPE* owner_of(const METHOD* m) {
  return m->kind == METHOD_FUNCTION ? nullptr : m->owner_type();
}

// A user "=" operator of a type with saved relax state also assigns that state.
bool assigns_relax_state(const METHOD* m) {
  const TYPE* owner = owner_of(m);
  return owner && m->kind == METHOD_OPERATOR && owner->assignment == m &&
         (has_relax_state(owner) || !owner->subautos.empty());
}

// Native code supplies the members of an extern auto or event.
bool has_own_members(const TYPE* type) {
  return !(type->flags & MOD_EXTERN) || type->kind == TYPE_STRUCT;
}

// A constructor whose code is written with its type.
bool is_written_constructor(const METHOD* m) {
  return m->kind == METHOD_CONSTRUCTOR && m->body && !(m->flags & MOD_EXTERN);
}

void append_bits(std::vector<bool>& to, const std::vector<bool>& bits) {
  to.insert(to.end(), bits.begin(), bits.end());
}

std::vector<bool> bits_at(const std::vector<bool>& from, size_t start, size_t length) {
  auto first = from.begin() + static_cast<std::ptrdiff_t>(start);
  return std::vector<bool>(first, first + static_cast<std::ptrdiff_t>(length));
}

}  // namespace

template <typename KEY>
void MODULE_WRITER::prepare_first(KEY key, const CODE& code, const METHOD* method,
                                  const TYPE* owner, std::map<KEY, FUNCTION_STATE>& held) {
  if (held.count(key)) return;
  int first_temporary = g.emit.next_temporary;
  int first_label = g.emit.next_label;
  FUNCTION_STATE state;
  setup_function_state(state, code, method, owner);
  prepare_code(g, state);
  if (prepared_.held_instructions + code.size() <= held_limit_) {
    prepared_.held_instructions += code.size();
    held.emplace(key, std::move(state));
  } else {
    drop(key, first_temporary, first_label, state);
  }
}

void MODULE_WRITER::drop(const void* list, int first_temporary, int first_label,
                         FUNCTION_STATE& state) {
  std::vector<bool>& bits = prepared_.dropped_analyses;
  DROPPED_LIST dropped{list,
                       first_temporary,
                       first_label,
                       bits.size(),
                       static_cast<uint32_t>(state.stored_in_order.size()),
                       static_cast<uint32_t>(state.held.size()),
                       static_cast<uint32_t>(state.borrowed.size())};
  append_bits(bits, state.stored_in_order);
  append_bits(bits, state.held);
  append_bits(bits, state.borrowed);
  prepared_.dropped.push_back(dropped);
}

// Lists are written in the order they were first prepared, so the search ends at its first
// step; it goes on only for members written out of their order (the tests of single ones).
DROPPED_LIST* MODULE_WRITER::find_dropped(const void* list) {
  std::vector<DROPPED_LIST>& dropped = prepared_.dropped;
  size_t& next = prepared_.next_dropped;
  while (next < dropped.size() && !dropped[next].list) ++next;
  for (size_t i = next; i < dropped.size(); ++i)
    if (dropped[i].list == list) return &dropped[i];
  return nullptr;
}

void MODULE_WRITER::prepare_again(DROPPED_LIST& dropped, FUNCTION_STATE& state) {
  const std::vector<bool>& bits = prepared_.dropped_analyses;
  size_t at = dropped.analyses;
  state.stored_in_order = bits_at(bits, at, dropped.stored_in_order);
  at += dropped.stored_in_order;
  state.held = bits_at(bits, at, dropped.held);
  at += dropped.held;
  state.borrowed = bits_at(bits, at, dropped.borrowed);
  // The writing pass numbers temporaries of its own from the counters' current values.
  int next_temporary = g.emit.next_temporary;
  int next_label = g.emit.next_label;
  g.emit.next_temporary = dropped.temporary;
  g.emit.next_label = dropped.label;
  prepare_analysed_code(g, state);
  g.emit.next_temporary = next_temporary;
  g.emit.next_label = next_label;
  dropped.list = nullptr;
}

template <typename KEY>
FUNCTION_STATE& MODULE_WRITER::prepared_for_writing(KEY key, const CODE& code, const METHOD* method,
                                                    const TYPE* owner,
                                                    std::map<KEY, FUNCTION_STATE>& held) {
  auto kept = held.find(key);
  if (kept != held.end()) return kept->second;
  FUNCTION_STATE& state = held[key];
  setup_function_state(state, code, method, owner);
  if (DROPPED_LIST* dropped = find_dropped(key))
    prepare_again(*dropped, state);
  else
    prepare_code(g, state);  // a list the first pass did not meet
  return state;
}

FUNCTION_STATE& MODULE_WRITER::method_for_writing(const METHOD* method, const TYPE* owner) {
  return prepared_for_writing(method, method->code, method, owner, prepared_.methods);
}

// The field initialisers and constructors of a type are written together, with the type,
// and prepared again in the order prepare_type prepared them.
void MODULE_WRITER::restore_type_lists(const TYPE* type) {
  if (prepared_.next_dropped == prepared_.dropped.size() || !has_own_members(type)) return;
  for (const FIELD& f : type->fields)
    if (!f.code.empty()) prepared_for_writing(&f, f.code, nullptr, type, prepared_.fields);
  for (auto m = type->methods.rbegin(); m != type->methods.rend(); ++m)
    if (is_written_constructor(*m)) method_for_writing(*m, type);
}

void MODULE_WRITER::write(MODULE& module) {
  g.column0("#include <kesl_runtime.h>");
  g.emit.module = &module;
  for (MODULE_MEMBER* m = module.members; m; m = m->next) prepare_member(*m);
  for (MODULE_MEMBER* m = module.members; m; m = m->next) write_member(*m);
}

void MODULE_WRITER::prepare_member(const MODULE_MEMBER& member) {
  if (member.kind == MEMBER_METHOD) prepare_method(member.method());
  if (member.kind == MEMBER_TYPE) prepare_type(member.type());
}

// A member's prepared code is dropped once written: what the first pass held is given
// back as the writing goes on.
void MODULE_WRITER::write_member(const MODULE_MEMBER& member) {
  if (member.kind == MEMBER_METHOD) {
    const METHOD* m = member.method();
    write_method(m);
    // Constructors are written with their type, whenever it comes.
    if (m->kind != METHOD_CONSTRUCTOR) prepared_.methods.erase(m);
  }
  if (member.kind == MEMBER_TYPE) {
    const TYPE* type = member.type();
    restore_type_lists(type);
    write_type_members(g, prepared_, type);
    for (const METHOD* m : type->methods)
      if (m->kind == METHOD_CONSTRUCTOR) prepared_.methods.erase(m);
    for (const FIELD& f : type->fields) prepared_.fields.erase(&f);
  }
}

void MODULE_WRITER::prepare_method(const METHOD* m) {
  if (m->kind == METHOD_CONSTRUCTOR || m->kind == METHOD_DESTRUCTOR || m->kind == METHOD_OUT_ACTION)
    return;  // prepared with their type
  // Externs get their prototype even when nothing here calls them; automaton methods
  // are reached through pointers.
  if ((m->flags & MOD_EXTERN) || m->kind == METHOD_AUTO) g.declare_function(m);
  if (has_code(m) && !(m->flags & MOD_EXTERN))
    prepare_first(m, m->code, m, owner_of(m), prepared_.methods);
}

void MODULE_WRITER::write_method(const METHOD* m) {
  if (m->kind == METHOD_CONSTRUCTOR || !has_code(m) || (m->flags & MOD_EXTERN)) return;
  FUNCTION_STATE& state = method_for_writing(m, owner_of(m));
  // Prepared calls from this file declared the borrowing entries they use.
  state.borrowing_entry = g.emit.declared_borrowing_entries.count(m) > 0;
  SOURCE_LINE_SCOPE at_method(g.line_directives, m->line);
  if (state.borrowing_entry)
    open_borrowing_entry(g, m);
  else
    g.column0(g.prototype(m));
  if (m->kind == METHOD_AUTO) write_automaton_prologue(g, state);
  bool relax_assignment = assigns_relax_state(m);
  if (relax_assignment) {
    g.line("{");
    g.more();
    const PARAM& p = m->params.at(0);
    std::string name =
        p.name == EMPTY_NAME || p.name == NO_NAME ? "__kesl_dummy_arg_0" : c_identifier(p.name);
    const RELAX_ASSIGN_TEMPORARIES& temps = prepared_.relax_assign_temporaries[m->owner_type()];
    declare_relax_assign_temporaries(g, temps);
    write_relax_state(g, m->owner_type(), RELAX_ASSIGN,
                      p.type.by_reference ? name : "(&" + name + ")", &temps);
  }
  write_code(g, state);
  if (relax_assignment) {
    g.less();
    g.line("}");
  }
  if (m->kind == METHOD_AUTO) write_automaton_epilogue(g, state);
  if (state.borrowing_entry) {
    close_borrowing_entry(g, m);
    write_counted_entry(g, m);
  }
}

void MODULE_WRITER::prepare_type(const TYPE* type) {
  TYPE* t = const_cast<TYPE*>(type);
  g.declare_type(type_ref_of(t));
  for (const FIELD& f : type->fields) {
    if (!is_struct_value(f.type)) continue;
    const TYPE* ft = f.type.type();
    g.declare_function(ft->default_constructor);
    g.declare_function(ft->copy_constructor);
    g.declare_function(ft->destructor);
    g.declare_function(ft->assignment);
  }
  if (!has_own_members(type)) return;
  for (const FIELD& f : type->fields) {
    if (f.code.empty()) continue;
    prepare_first(&f, f.code, nullptr, type, prepared_.fields);
  }
  for (auto m = type->methods.rbegin(); m != type->methods.rend(); ++m)
    if (is_written_constructor(*m))
      prepare_first<const METHOD*>(*m, (*m)->code, *m, type, prepared_.methods);
  // A field whose own "=" takes its value by copy needs an argument temporary in the
  // compiler-made operator.
  if (type->assignment && !type->assignment->body) {
    std::vector<int>& temps = prepared_.assignment_temporaries[type];
    for (const FIELD& f : type->fields) {
      const METHOD* op = is_struct_value(f.type) ? f.type.type()->assignment : nullptr;
      bool by_value = op && !op->params.empty() && !op->params[0].type.by_reference;
      temps.push_back(by_value ? g.emit.next_temporary++ : -1);
    }
  }
  // The relax-state assignment of the type's "=" operator (compiler-made or written)
  // copies by-value arguments of struct variables' own "=" operators into temporaries.
  if (type->assignment && (has_relax_state(type) || !type->subautos.empty()))
    prepared_.relax_assign_temporaries[type] = reserve_relax_assign_temporaries(g, type);
  // Relax-stack variables of struct types are copied and released by the type's
  // compiler-made members.
  auto relax_variables = [&](const METHOD* method, const RELAX_POINT_TABLE& table) {
    for (const auto& [label, number] : table)
      for (int d : visible_declarations(method->code, label)) {
        const TYPE_REF& vt = method->code[d].descriptor;
        if (!is_struct_value(vt)) continue;
        g.declare_function(vt.type()->copy_constructor);
        g.declare_function(vt.type()->assignment);
      }
  };
  if (type->automaton) relax_variables(type->automaton, type->relax_points);
  for (const SUBAUTO& s : type->subautos) relax_variables(s.method, s.relax_points);
}
