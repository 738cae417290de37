// The entry-point check and the value sizes of types.
#include <algorithm>

#include "semantic/declarations_pass.h"
#include "semantic/statements.h"

namespace {

// The relax state an automaton type keeps in its objects: a relax word per automaton
// method that can resume, a list head per out list, and the relax stacks.
int automaton_bytes(COMPILER_CONTEXT& compiler, TYPE& type, int* bytes) {
  *bytes = 4 * int(type.out_lists.size());
  if (!type.relax_points.empty()) *bytes += 4;
  for (const SUBAUTO& s : type.subautos)
    if (!s.relax_points.empty()) *bytes += 4;
  if (type.automaton) {
    int stack = relax_stack_size(compiler, &type, type.automaton);
    if (stack < 0) return 1;
    *bytes += stack;
  }
  for (const SUBAUTO& s : type.subautos) {
    int stack = relax_stack_size(compiler, &type, s.method);
    if (stack < 0) return 1;
    *bytes += stack;
  }
  return 0;
}

int report_recursion(COMPILER_CONTEXT& compiler, TYPE& type, const FIELD& field) {
  DIAG_VARIABLES& variables = compiler.diagnostics.variables;
  auto info = variables.find("info");
  bool had_info = info != variables.end();
  std::string saved = had_info ? info->second : std::string();
  compiler.set_info(type.module ? type.module->display_name : std::string());
  report_error(compiler, DIAG_KSL1028, field.line, {{"name", name_text(field.name)}});
  report_declaration_note(compiler, name_text(type.name), type.module, type.line);
  if (had_info)
    compiler.set_info(saved);
  else
    variables.erase("info");
  return 1;
}

}  // namespace

int check_entry_point(COMPILER_CONTEXT& compiler) {
  METHOD expected;
  expected.kind = METHOD_FUNCTION;
  expected.name = intern("main");
  expected.owner = compiler.global_namespace;
  expected.result = type_ref(compiler.builtin[BUILTIN_INT]);
  PARAM arguments;
  arguments.type = TYPE_REF{REF_TYPE, 1, 0, compiler.builtin[BUILTIN_STRING]};
  expected.params.push_back(arguments);
  METHOD* found = find_function(compiler, namespace_scope(compiler.global_namespace), expected,
                                LOOKUP_QUALIFIED, nullptr);
  // The runtime passes the array itself: an inout or out parameter is another function.
  if (found && found->params[0].type.by_reference) found = nullptr;
  if (!found) return report_error(compiler, DIAG_KSL1043, -1, {{"name", method_text(expected)}});
  const TYPE_REF& r = found->result;
  bool returns_int = r.category == REF_TYPE && r.rank == 0 && !r.by_reference &&
                     r.target == compiler.builtin[BUILTIN_INT];
  if (!returns_int)
    return report_error(compiler, DIAG_KSL1044, -1, {{"name", method_text(*found)}});
  return 0;
}

// Walks the by-value fields with an explicit stack: a long chain of structs holding
// structs must not cost the compiler's own stack.
int compute_type_size(COMPILER_CONTEXT& compiler, TYPE& root) {
  struct FRAME {
    TYPE* type;
    size_t field;  // fields still to add, walked from the last to the first
    int total;
  };
  root.size = -1;
  std::vector<FRAME> stack{{&root, root.fields.size(), 0}};
  while (!stack.empty()) {
    FRAME& frame = stack.back();
    if (frame.field == 0) {
      TYPE& type = *frame.type;
      int bytes = 0;
      if (automaton_bytes(compiler, type, &bytes)) return 1;
      type.size = std::max(frame.total + bytes, 4);
      stack.pop_back();
      if (!stack.empty()) {
        stack.back().total += type.size;
        --stack.back().field;
      }
      continue;
    }
    const FIELD& field = frame.type->fields[frame.field - 1];
    if (is_reference(field.type)) {
      frame.total += 8;
      --frame.field;
      continue;
    }
    TYPE* field_type = field.type.type();
    if (field_type->size == 0) {
      field_type->size = -1;
      stack.push_back({field_type, field_type->fields.size(), 0});
      continue;
    }
    if (field_type->size == -1) return report_recursion(compiler, *frame.type, field);
    frame.total += field_type->size;
    --frame.field;
  }
  return 0;
}

int compute_value_sizes(COMPILER_CONTEXT& compiler, MODULE& module) {
  for (MODULE_MEMBER* member = module.members; member; member = member->next) {
    if (member->kind != MEMBER_TYPE || member->type()->size != 0) continue;
    if (int errors = compute_type_size(compiler, *member->type())) return errors;
  }
  return 0;
}
