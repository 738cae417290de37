/*
 * Decides which methods get a second, file-local C function that borrows its reference arguments,
 * and writes that function's prototype, its frame and the counted wrapper around it. A call site's
 * test builds on the method's own test and adds a check of the operands. The opening and closing
 * functions must be called as a pair around the body, since both choose by the same condition
 * whether an extra block exists. The generator's emit state supplies the current module, the set
 * of prototypes already written and the temporary numbers.
 */
#include "backend/borrowing_entry.h"

#include "backend/release_analysis.h"
#include "backend/c_naming.h"
#include "backend/value_helpers.h"

namespace {

bool borrows_any_parameter(const METHOD* method) {
  for (const PARAM& p : method->params)
    if (borrows_parameter(p)) return true;
  return false;
}

// A missing result type counts as void, but void with a nonzero rank counts as a value, which the
// counted entry must return.
bool returns_nothing(const METHOD* method) {
  const TYPE* result = method->result.type();
  return !result || (result->kind == TYPE_VOID && method->result.rank == 0);
}

// Methods of autos and events: `this` points at a pair.
bool this_is_a_pair(const METHOD* method) {
  if (method->kind == METHOD_FUNCTION || (method->flags & MOD_STATIC)) return false;
  return method->owner_type()->kind != TYPE_STRUCT;
}

}  // namespace

bool has_borrowing_entry(C_GENERATOR& generator, const METHOD* method) {
  if (!generator.target.fast_code || !generator.releases || !method || !method->body) return false;
  // The entry is static C, so a method of another module has none that this file could call.
  if (!generator.emit.module || method->module != generator.emit.module) return false;
  if (method->kind != METHOD_FUNCTION && method->kind != METHOD_MEMBER) return false;
  if (method->flags & MOD_EXTERN) return false;
  return borrows_any_parameter(method) && generator.releases->releases_nothing(method);
}

bool calls_borrowing_entry(C_GENERATOR& generator, const CODE& code, int index) {
  const INSTRUCTION& call = code[index];
  if (call.opcode != OP_CALL && call.opcode != OP_METHOD_CALL) return false;
  if (!has_borrowing_entry(generator, call.method)) return false;
  // The releases pointer is not null here: has_borrowing_entry has already refused a generator
  // without one.
  return operands_release_nothing(code, index, *generator.releases);
}

void declare_borrowing_entry(C_GENERATOR& g, const METHOD* method) {
  if (g.emit.declared_borrowing_entries.count(method)) return;
  SOURCE_LINE_SCOPE file_scope(g.line_directives, 0);
  std::string text = "static " + g.prototype(method, borrowing_entry_name(method)) + ";";
  // Tested again after the prototype text is built, so the line is written only if the method is
  // still unrecorded then.
  if (!g.emit.declared_borrowing_entries.insert(method).second) return;
  g.column0(text);
}

std::string borrowing_entry_name(const METHOD* method) {
  return "__kesl_borrowing" + function_c_name(method);
}

void open_borrowing_entry(C_GENERATOR& g, const METHOD* method) {
  if (!this_is_a_pair(method)) {
    g.column0("static " + g.prototype(method, borrowing_entry_name(method)));
    return;
  }
  // The parameter takes another name so that the body's __kesl_this can be the local pointer to
  // the copy.
  g.column0("static " + g.prototype(method, borrowing_entry_name(method), "__kesl_this_at"));
  g.line("{");
  g.more();
  std::string pair = c_type_text(type_ref_of(method->owner_type()));
  g.line(pair + " __kesl_this_pair = *__kesl_this_at;");
  g.line(pair + "* const __kesl_this = &__kesl_this_pair;");
}

void close_borrowing_entry(C_GENERATOR& g, const METHOD* method) {
  if (!this_is_a_pair(method)) return;
  g.less();
  g.line("}");
}

void write_counted_entry(C_GENERATOR& g, const METHOD* method) {
  g.column0(g.prototype(method));
  g.line("{");
  g.more();
  std::string arguments;
  if (method->kind != METHOD_FUNCTION && !(method->flags & MOD_STATIC)) arguments = "__kesl_this";
  for (size_t k = 0; k < method->params.size(); ++k) {
    if (!arguments.empty()) arguments += ", ";
    arguments += g.parameter_name(method, k);
  }
  std::string call = borrowing_entry_name(method) + "(" + arguments + ")";
  std::string result;
  if (returns_nothing(method)) {
    g.line(call + ";");
  } else {
    // The result waits in a temporary because the counts are given back after the call and before
    // the return.
    result = temporary_name(g.emit.next_temporary++);
    g.line(c_type_text(method->result) + " " + result + " = " + call + ";");
  }
  // Runs from the last parameter to the first: with three, k is 2, 1, 0; with none, the unsigned k
  // is tested before it wraps and the body never runs.
  for (size_t k = method->params.size(); k-- > 0;)
    if (borrows_parameter(method->params[k]))
      release_value(g, method->params[k].type, g.parameter_name(method, k));
  if (!result.empty()) g.line("return " + result + ";");
  g.less();
  g.line("}");
}
