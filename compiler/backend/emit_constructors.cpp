// Constructors, destructors and assignment of struct, auto and event types: where
// fields are initialised, out lists cleared and released, and relax state set up,
// copied and torn down. A constructor starts from uninitialised storage; a destructor
// releases what the data holds and never frees the block.
#include "backend/emit_constructors.h"

#include "backend/c_naming.h"
#include "backend/code_writer.h"
#include "backend/value_helpers.h"

namespace {

std::string field_name(const FIELD& f) { return c_identifier(f.name); }

// An array type is excluded by its rank even if its element type is the null type.
bool is_null_type(const TYPE_REF& t) {
  return t.type() && t.type()->kind == TYPE_NULL && t.rank == 0;
}

// What the preparation pass reserved for a type, or nothing.
template <typename RESERVED>
const RESERVED& reserved_for(const std::map<const TYPE*, RESERVED>& reservations,
                             const TYPE* type) {
  // Static because the function returns a reference, which must stay valid after the call when the
  // type has no entry.
  static const RESERVED none{};
  auto found = reservations.find(type);
  return found == reservations.end() ? none : found->second;
}

// The order is temporaries, relax words, out lists, fields and then the constructor's own code, so
// that code finds the whole object initialised.
void write_constructor(C_GENERATOR& g, const PREPARED_MODULE& prepared, const TYPE* type,
                       const METHOD* c) {
  std::string self = this_prefix(type);
  g.column0(g.prototype(c));
  g.line("{");
  g.more();
  for (const FIELD& f : type->fields) {
    // The map is keyed by the field's address, so type->fields must not be reallocated between
    // preparation and writing. All temporaries are declared here, ahead of the first statement of
    // the block.
    auto state = prepared.fields.find(&f);
    if (state != prepared.fields.end()) declare_temporaries(g, state->second.outer_temporaries);
  }
  // A copy constructor with a body takes over the relax state automatically, but its fields are
  // initialised as in any other constructor; copying them is left to its body.
  if (c == type->copy_constructor && !c->params.empty()) {
    // The source object: a pointer for a struct parameter taken by reference, the
    // data structure behind the pair for an auto.
    const PARAM& p = c->params[0];
    std::string name =
        p.name == EMPTY_NAME || p.name == NO_NAME ? "__kesl_dummy_arg_0" : c_identifier(p.name);
    // The text must be a pointer, as write_relax_state appends "->" to it. A parameter src gives
    // src or (&src) for a struct, and (src->ptr) or (src.ptr) for other kinds, by reference and by
    // value respectively.
    std::string source = p.type.by_reference ? name : "(&" + name + ")";
    if (type->kind != TYPE_STRUCT)
      source = p.type.by_reference ? "(" + name + "->ptr)" : "(" + name + ".ptr)";
    write_relax_state(g, type, RELAX_COPY, source);
  } else {
    // Zero makes the first call start at the beginning; otherwise the dispatch would switch on
    // whatever the storage held.
    if (!type->relax_points.empty()) g.column0("\t" + self + "__kesl_relax = 0;");
    for (const SUBAUTO& s : type->subautos)
      if (!s.relax_points.empty())
        g.column0("\t" + self + "__kesl_relax_" + std::to_string(s.id) + " = 0;");
  }
  for (const auto& [name, event] : type->out_lists)
    g.column0("\t" + self + "__kesl_out_" + name_text(name) + " = 0;");
  // Fields are initialised from the last to the first, the direction in which the implicit
  // destructor releases them as well: c, b, a for fields stored as a, b, c.
  for (auto f = type->fields.rbegin(); f != type->fields.rend(); ++f) {
    std::string target = self + field_name(*f);
    auto found = prepared.fields.find(&*f);
    if (found == prepared.fields.end()) {
      default_init(g, f->type, target);
      continue;
    }
    const FUNCTION_STATE& state = found->second;
    write_code(g, state);
    // The initialiser's value is its last instruction, so a prepared field must have at least one.
    int last = static_cast<int>(state.code->size()) - 1;
    const INSTRUCTION& value = (*state.code)[last];
    // A null literal has the null type rather than the field's, so the field gets the same default
    // as one without an initialiser.
    if (is_null_type(value.descriptor))
      default_init(g, f->type, target);
    else
      copy_value(g, f->type, target, state.texts[last].text);
    // Only after the copy, because the value's text may name one of the temporaries released here.
    write_releases(g, state, state.texts[last].releases);
  }
  auto own = prepared.methods.find(c);
  if (own != prepared.methods.end()) write_code(g, own->second);
  g.less();
  g.line("}");
}

void write_implicit_copy(C_GENERATOR& g, const TYPE* type, const METHOD* c) {
  g.column0(g.prototype(c));
  g.line("{");
  g.more();
  // A copy starts without subscribers; sharing the source's lists would have both destructors
  // release the same ones.
  for (const auto& [name, event] : type->out_lists)
    g.column0("\t__kesl_this->__kesl_out_" + name_text(name) + " = 0;");
  for (const FIELD& f : type->fields)
    copy_value(g, f.type, "__kesl_this->" + field_name(f), "__kesl_src->" + field_name(f));
  write_relax_state(g, type, RELAX_COPY, "__kesl_src");
  g.less();
  g.line("}");
}

void write_fieldwise(C_GENERATOR& g, const TYPE* type, const METHOD* c) {
  g.column0(g.prototype(c));
  g.line("{");
  g.more();
  // The source of each copy is the bare field name, so the constructor's parameters must carry the
  // names of the fields.
  for (const FIELD& f : type->fields)
    copy_value(g, f.type, "__kesl_this->ptr->" + field_name(f), field_name(f));
  // Each field took its own count; the parameters give theirs back.
  for (size_t k = c->params.size(); k-- > 0;)
    if (!c->params[k].type.by_reference)
      release_value(g, c->params[k].type, c_identifier(c->params[k].name));
  g.less();
  g.line("}");
}

void write_implicit_destructor(C_GENERATOR& g, const TYPE* type, const METHOD* d) {
  std::string self = this_prefix(type);
  g.column0(g.prototype(d));
  g.line("{");
  g.more();
  for (const auto& [name, event] : type->out_lists)
    g.column0("\t__kesl_release_out_list(&" + self + "__kesl_out_" + name_text(name) + ");");
  for (auto f = type->fields.rbegin(); f != type->fields.rend(); ++f)
    release_value(g, f->type, self + field_name(*f));
  // The empty source turns into __kesl_src, which a destructor does not have; destroy mode never
  // writes that name.
  write_relax_state(g, type, RELAX_DESTROY, "");
  g.less();
  g.line("}");
}

void write_implicit_assignment(C_GENERATOR& g, const PREPARED_MODULE& prepared, const TYPE* type,
                               const METHOD* a) {
  g.column0(g.prototype(a));
  g.line("{");
  g.more();
  const std::vector<int>& temps = reserved_for(prepared.assignment_temporaries, type);
  for (size_t k = 0; k < type->fields.size(); ++k) {
    // The vector runs parallel to the fields, may be shorter, and holds -1 where no temporary is
    // needed: with {-1, 7} and three fields, only the second gets a declaration.
    if (k < temps.size() && temps[k] >= 0)
      g.line(c_type_text(declaration_key(type->fields[k].type)) + " " + temporary_name(temps[k]) +
             ";");
  }
  const RELAX_ASSIGN_TEMPORARIES& relax_temps =
      reserved_for(prepared.relax_assign_temporaries, type);
  declare_relax_assign_temporaries(g, relax_temps);
  for (size_t k = 0; k < type->fields.size(); ++k) {
    const FIELD& f = type->fields[k];
    int temp = k < temps.size() ? temps[k] : -1;
    assign_value(g, f.type, "__kesl_this->" + field_name(f), "__kesl_src->" + field_name(f),
                 nullptr, temp);
  }
  // Has to receive the list declared above, since it names those variables. Out lists are not
  // assigned, so the target keeps its own subscribers.
  write_relax_state(g, type, RELAX_ASSIGN, "__kesl_src", &relax_temps);
  g.less();
  g.line("}");
}

}  // namespace

void write_type_members(C_GENERATOR& g, const PREPARED_MODULE& prepared, const TYPE* type) {
  if ((type->flags & MOD_EXTERN) && type->kind != TYPE_STRUCT) return;  // native code supplies them
  for (auto m = type->methods.rbegin(); m != type->methods.rend(); ++m) {
    const METHOD* c = *m;
    if (c->kind != METHOD_CONSTRUCTOR || (c->flags & MOD_EXTERN)) continue;
    // Only a constructor without a body is generated from the fields alone. One that has no body
    // but is neither of these two still goes to write_constructor, which then writes just the
    // initialisation.
    if (!c->body && c == type->copy_constructor)
      write_implicit_copy(g, type, c);
    else if (!c->body && c == type->fieldwise_constructor)
      write_fieldwise(g, type, c);
    else
      write_constructor(g, prepared, type, c);
  }
  // A destructor or assignment that has a body is not written by this function.
  if (type->destructor && !type->destructor->body)
    write_implicit_destructor(g, type, type->destructor);
  if (type->assignment && !type->assignment->body)
    write_implicit_assignment(g, prepared, type, type->assignment);
}
