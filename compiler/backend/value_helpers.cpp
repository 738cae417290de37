/*
 * Writes the C lines that start, copy, overwrite and end a stored value. Each helper picks one of
 * three forms by type: a struct goes through its own methods, a reference is a ptr/ref pair with a
 * count to keep, and anything else is a plain C assignment. argument_list builds on default_init
 * and copy_value to prepare a call's operands, and assign_value uses it in turn when a struct has
 * an assignment operator.
 */
#include "backend/value_helpers.h"

#include "backend/c_naming.h"
#include "backend/release_analysis.h"

namespace {

bool is_null_type(const TYPE_REF& type) {
  return type.type() && type.type()->kind == TYPE_NULL && type.rank == 0;
}

}  // namespace

// An operator already chosen for the assignment wins whatever the type; a null result means the
// value is assigned without an operator call.
const METHOD* struct_assignment(const TYPE_REF& type, const METHOD* chosen) {
  if (chosen) return chosen;
  return is_struct_value(type) ? type.type()->assignment : nullptr;
}

// Writes over the target without giving anything back, so the storage must not hold a counted
// value yet.
void default_init(C_GENERATOR& g, const TYPE_REF& type, const std::string& target) {
  if (is_struct_value(type)) {
    g.line(function_c_name(type.type()->default_constructor) + "(&" + target + ");");
  } else if (is_reference(type)) {
    g.line(target + ".ptr = 0;");
    g.line(target + ".ref = 0;");
  } else {
    g.line(target + " = 0;");
  }
}

void copy_value(C_GENERATOR& g, const TYPE_REF& type, const std::string& target,
                const std::string& source) {
  if (is_struct_value(type) && type.type()->copy_constructor) {
    g.line(function_c_name(type.type()->copy_constructor) + "(&" + target + ", &" + source + ");");
  } else if (is_reference(type)) {
    // The null type's storage is read through a cast as a reference pair, so the source text must
    // be something whose address C can take.
    if (is_null_type(type))
      g.line(target + " = *(__kesl_ref_t*)&" + source + ";");
    else
      g.line(target + " = " + source + ";");
    // The count is taken on the target after the store. What the target held before is not
    // released; assign_value is the helper for storage already in use.
    g.line("__KESL_INC_REF(" + target + ");");
  } else {
    g.line(target + " = " + source + ";");
  }
}

// The new count is taken before the old one is given back, so assigning a value to
// the storage that already holds it never reads a freed block.
void assign_value(C_GENERATOR& g, const TYPE_REF& type, const std::string& target,
                  const std::string& source, const METHOD* op, int argument_temporary) {
  const METHOD* assignment = struct_assignment(type, op);
  if (is_struct_value(type) && assignment) {
    ARGUMENT argument{source, type, argument_temporary};
    g.line(function_c_name(assignment) + "(&" + target + ", " +
           argument_list(g, assignment, {argument}) + ");");
  } else if (is_reference(type)) {
    // Source and target texts are each written twice, so evaluating them again must give the same
    // result. For x = x with a count of 1, the count goes 1, 2, 1 and never touches 0.
    g.line("__KESL_INC_REF(" + source + ");");
    g.line("__KESL_DEC_REF(" + target + ");");
    g.line(target + " = " + source + ";");
  } else {
    g.line(target + " = " + source + ";");
  }
}

// No line is written to clear the storage, so a second release of the same value would give back
// its count twice.
void release_value(C_GENERATOR& g, const TYPE_REF& type, const std::string& target) {
  if (is_struct_value(type)) {
    if (type.type()->destructor)
      g.line(function_c_name(type.type()->destructor) + "(&" + target + ");");
  } else if (is_reference(type)) {
    g.line("__KESL_DEC_REF(" + target + ");");
  }
}

// Lines for temporaries go out at once while the list is only returned, so the caller must write
// its call after this returns. With a by-value and then a by-reference parameter, the list is the
// first one's temporary, then ", &" and the second operand's text.
std::string argument_list(C_GENERATOR& g, const METHOD* callee,
                          const std::vector<ARGUMENT>& arguments, bool borrowing) {
  std::string list;
  for (size_t i = 0; i < callee->params.size() && i < arguments.size(); ++i) {
    const PARAM& param = callee->params[i];
    const ARGUMENT& argument = arguments[i];
    std::string item;
    if (param.type.by_reference) {
      if (argument.temporary >= 0) {
        // An operand that is no lvalue (a literal, a scalar result) is stored first,
        // so that its address can be taken.
        item = temporary_name(argument.temporary);
        // A plain store: no count is taken for the temporary here.
        g.line(item + " = " + argument.text + ";");
        item = "&" + item;
      } else {
        item = "&" + argument.text;
      }
    } else {
      // A by-value parameter needs a real temporary number; -1 is meaningful only for by-reference
      // ones.
      item = temporary_name(argument.temporary);
      if (is_null_type(argument.type))
        default_init(g, param.type, item);
      else if (borrowing && borrows_parameter(param))
        g.line(item + " = " + argument.text + ";");
      else
        copy_value(g, param.type, item, argument.text);
    }
    if (i) list += ", ";
    list += item;
  }
  return list;
}
