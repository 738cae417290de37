/*
 * Writes the C text that lets an automaton body leave at a relax point and go on from there at its
 * next call. The prologue opens a brace, runs the subautos and switches on the relax word;
 * write_relax_point stores a point's number in that word and returns; the epilogue zeroes the word
 * and closes the brace, so both ends must be written from the same state. The rest walks the same
 * label tables to copy, assign or destroy the variables kept in the relax stack. Temporaries for
 * the assignment have to be reserved and declared before write_relax_state names them.
 */
#include "backend/emit_automata.h"

#include <algorithm>

#include "backend/c_naming.h"
#include "backend/value_helpers.h"
#include "semantic/visible_declarations.h"

namespace {

// The test on s.method keeps code without a method from matching a type without an automaton,
// where both pointers would be null. A subauto's own method fails the comparison, so subautos do
// not start each other.
bool body_runs_subautos(const FUNCTION_STATE& s) {
  return s.method && s.owner->automaton == s.method && !s.owner->subautos.empty();
}

bool is_struct_owner(const FUNCTION_STATE& s) { return s.owner->kind == TYPE_STRUCT; }

// A negative number stands for the main body and adds nothing, giving __kesl_relax; subauto 0
// gives __kesl_relax_0.
std::string id_suffix(int subauto) { return subauto >= 0 ? "_" + std::to_string(subauto) : ""; }

// Every subauto sees the event the body was given, each inside its own post layer, and
// the current event is the body's again afterwards.
void write_subauto_run(C_GENERATOR& g, const FUNCTION_STATE& s) {
  g.line("if (__kesl_cur_event.ref != 0) {");
  g.more();
  g.line("__kesl_ref_t __kesl_tmp_event = __kesl_cur_event;");
  bool first = true;
  for (const SUBAUTO& sub : s.owner->subautos) {
    g.line("__kesl_add_post_layer();");
    // The previous round zeroed the current event, so it is put back from the saved pair; the
    // first round still has it in place.
    if (!first) g.line("__kesl_cur_event = __kesl_tmp_event;");
    // This count belongs to the subauto's run and is given back after the call, which leaves the
    // body's own count as it was.
    g.line("__KESL_INC_REF(__kesl_cur_event);");
    g.line(function_c_name(sub.method) + "(__kesl_this);");
    g.line("__KESL_DEC_REF(__kesl_cur_event);");
    g.line("__kesl_cur_event.ptr = __kesl_cur_event.ref = 0;");
    g.line("__kesl_remove_post_layer();");
    first = false;
  }
  g.line("__kesl_cur_event = __kesl_tmp_event;");
  g.less();
  g.line("} else {");
  g.more();
  for (const SUBAUTO& sub : s.owner->subautos)
    g.line(function_c_name(sub.method) + "(__kesl_this);");
  g.less();
  g.line("}");
}

// The owner's kind and the subauto pick the macro. Point 3 with target L becomes
// __KESL_RELAX_CASE2(3, L) in the body of an auto, and __KESL_RELAX_CASE_S(1, 3, L) in subauto 1
// of a struct.
void write_dispatch(C_GENERATOR& g, const FUNCTION_STATE& s) {
  bool by_value = is_struct_owner(s);
  std::string sub = s.subauto >= 0 ? std::to_string(s.subauto) : "";
  std::string two = by_value ? "" : "2";
  g.column0("\tswitch (" + relax_word(s) + ") {");
  if (s.subauto >= 0)
    g.column0("\t\t__KESL_RELAX_CASE_DEFAULT" + two + "_S(" + sub + ");");
  else
    g.column0("\t\t__KESL_RELAX_CASE_DEFAULT" + two + "();");
  for (const auto& [label, number] : *s.relax_points) {
    std::string target = s.texts[label].text;
    if (s.subauto >= 0)
      g.column0("\t\t__KESL_RELAX_CASE" + two + "_S(" + sub + ", " + std::to_string(number) + ", " +
                target + ");");
    else
      g.column0("\t\t__KESL_RELAX_CASE" + two + "(" + std::to_string(number) + ", " + target +
                ");");
  }
  g.column0("\t\tdefault: __KESL_UNKNOWN_RELAX_CONTEXT(); return ;");
  g.column0("\t}");
}

// Each declaration visible at one of the table's labels, once, with what the visit needs.
template <typename VISIT>
void for_each_relax_variable(const METHOD* method, const RELAX_POINT_TABLE& table, VISIT visit) {
  // One list serves all labels, so a variable visible at three points is visited once.
  // write_table_state starts a new list for each label instead, because each case must handle its
  // full set.
  std::vector<int> seen;
  for (const auto& [label, number] : table)
    for (int d : visible_declarations(method->code, label)) {
      if (std::find(seen.begin(), seen.end(), d) != seen.end()) continue;
      seen.push_back(d);
      visit(d, method->code[d].descriptor);
    }
}

// Mode assign once both objects are known to stand at the same relax point.
constexpr int RELAX_ASSIGN_SAME_POINT = 3;

bool assigns_by_copy(const TYPE_REF& t) {
  const METHOD* op = struct_assignment(t, nullptr);
  return is_struct_value(t) && op && !op->params.empty() && !op->params[0].type.by_reference;
}

void write_table_state(C_GENERATOR& g, const TYPE* type, const METHOD* method,
                       const RELAX_POINT_TABLE& table, int subauto, int mode, const std::string& q,
                       const RELAX_ASSIGN_TEMPORARIES* temporaries) {
  // Constructors write no relax word for an empty table either, so no text may refer to one.
  if (table.empty()) return;
  std::string thisr = this_prefix(type);
  std::string word = thisr + "__kesl_relax" + id_suffix(subauto);
  if (mode == RELAX_ASSIGN_SAME_POINT) {
    // From here on this is a plain assignment; the separate mode only stops the recursion from
    // writing the comparison again without end.
    mode = RELAX_ASSIGN;
  } else if (mode == RELAX_ASSIGN) {
    // Variable-wise assignment is sound only when both objects stand at the same relax
    // point: elsewhere the target's variables at the source's point were never
    // initialised, and those at its own point would leak. Then the target's state is
    // destroyed and the source's copied in.
    g.line("if (" + word + " != (" + q + "->__kesl_relax" + id_suffix(subauto) +
           " & ~__KESL_RELAX_BUSY_BIT)) {");
    g.more();
    // Destroying comes first because copying overwrites the word that selects the variables to
    // release. With the target at 2 and the source at 5, the variables of case 2 are released,
    // then the word becomes 5 and those of case 5 are copied.
    write_table_state(g, type, method, table, subauto, RELAX_DESTROY, q, temporaries);
    write_table_state(g, type, method, table, subauto, RELAX_COPY, q, temporaries);
    g.less();
    g.line("} else {");
    g.more();
    write_table_state(g, type, method, table, subauto, RELAX_ASSIGN_SAME_POINT, q, temporaries);
    g.less();
    g.line("}");
    return;
  }
  std::string stack = "__kesl_stack" + id_suffix(subauto);
  // Stored before the switch, so that the source's point selects the case. The busy bit is masked
  // off because no case number includes it.
  if (mode != RELAX_DESTROY)
    g.line(word + " = " + q + "->__kesl_relax" + id_suffix(subauto) + " & ~__KESL_RELAX_BUSY_BIT;");
  g.line("switch (" + word + ") {");
  g.more();
  for (const auto& [label, number] : table) {
    g.line("case " + std::to_string(number) + ":");
    g.more();
    // Offsets restart in each case and grow by value_size without padding: sizes 8 and 4 put
    // variables at +0 and +8, and the next at +12. The order of visible_declarations is therefore
    // part of the stack's layout.
    int offset = 0;
    std::vector<int> seen;
    for (int d : visible_declarations(method->code, label)) {
      if (std::find(seen.begin(), seen.end(), d) != seen.end()) continue;
      seen.push_back(d);
      const TYPE_REF& t = method->code[d].descriptor;
      std::string cast = "(*(" + c_type_text(t) + "*)(";
      std::string off = "+" + std::to_string(offset) + "))";
      std::string target = cast + thisr + stack + off;
      std::string source = cast + q + "->" + stack + off;
      if (mode == RELAX_COPY) copy_value(g, t, target, source);
      if (mode == RELAX_ASSIGN) {
        // Declaration indexes are unique only within one method's code, hence the search by method
        // and index; -1 means that no temporary was reserved.
        int temporary = -1;
        if (temporaries)
          for (const RELAX_ASSIGN_TEMPORARY& r : *temporaries)
            if (r.method == method && r.declaration == d) temporary = r.number;
        assign_value(g, t, target, source, nullptr, temporary);
      }
      if (mode == RELAX_DESTROY) release_value(g, t, target);
      offset += value_size(t);
    }
    g.line("break;");
    g.less();
  }
  // Zero means the automaton is at its beginning and has no saved variables, so it passes
  // silently.
  g.line("default: if (" + word + " != 0) __KESL_UNKNOWN_RELAX_CONTEXT(); break;");
  g.less();
  g.line("}");
}

}  // namespace

bool automaton_has_frame(const FUNCTION_STATE& s) {
  return (s.relax_points && !s.relax_points->empty()) || body_runs_subautos(s);
}

void write_automaton_prologue(C_GENERATOR& g, const FUNCTION_STATE& s) {
  if (!automaton_has_frame(s)) return;
  g.line("{");
  g.more();
  // Written ahead of the switch, so the subautos run at each entry of the body, also when it
  // resumes at a relax point.
  if (body_runs_subautos(s)) write_subauto_run(g, s);
  if (!s.relax_points->empty()) write_dispatch(g, s);
}

void write_automaton_epilogue(C_GENERATOR& g, const FUNCTION_STATE& s) {
  // The same test as in the prologue, so the brace is closed exactly when one was opened.
  if (!automaton_has_frame(s)) return;
  g.less();
  // Reaching the end restarts the automaton at its beginning next time.
  if (!s.relax_points->empty()) g.line("\t" + relax_word(s) + " = 0;");
  g.line("}");
}

bool has_relax_state(const TYPE* type) {
  if (!type->relax_points.empty()) return true;
  for (const SUBAUTO& s : type->subautos)
    if (!s.relax_points.empty()) return true;
  return false;
}

// The main body and each subauto have their own word and stack and are handled independently: in
// an assignment one may be destroyed and copied while another is assigned variable by variable.
void write_relax_state(C_GENERATOR& g, const TYPE* type, int mode, const std::string& source,
                       const RELAX_ASSIGN_TEMPORARIES* temporaries) {
  std::string q = source.empty() ? "__kesl_src" : source;
  if (type->automaton)
    write_table_state(g, type, type->automaton, type->relax_points, -1, mode, q, temporaries);
  for (const SUBAUTO& s : type->subautos)
    write_table_state(g, type, s.method, s.relax_points, s.id, mode, q, temporaries);
}

RELAX_ASSIGN_TEMPORARIES reserve_relax_assign_temporaries(C_GENERATOR& g, const TYPE* type) {
  RELAX_ASSIGN_TEMPORARIES temporaries;
  auto reserve = [&](const METHOD* method, const RELAX_POINT_TABLE& table) {
    for_each_relax_variable(method, table, [&](int d, const TYPE_REF& t) {
      // Each reservation advances the generator's counter, so it is made once and the resulting
      // list is used for both the declarations and the assignment.
      if (assigns_by_copy(t)) temporaries.push_back({method, d, g.emit.next_temporary++});
    });
  };
  if (type->automaton) reserve(type->automaton, type->relax_points);
  for (const SUBAUTO& s : type->subautos) reserve(s.method, s.relax_points);
  return temporaries;
}

void declare_relax_assign_temporaries(C_GENERATOR& g, const RELAX_ASSIGN_TEMPORARIES& temporaries) {
  for (const RELAX_ASSIGN_TEMPORARY& r : temporaries) {
    const TYPE_REF& t = r.method->code[r.declaration].descriptor;
    g.line(c_type_text(declaration_key(t)) + " " + temporary_name(r.number) + ";");
  }
}

void write_relax_point(C_GENERATOR& g, const FUNCTION_STATE& s, int label) {
  g.line(relax_word(s) + " = " + std::to_string(s.relax_points->at(label)) + ";");
  // Returning here bypasses the epilogue's reset, which is how the number survives until the next
  // entry.
  g.line("return ;");
}
