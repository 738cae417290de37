// The value helpers every emitter uses to initialise, copy, assign and release storage
// of any type, so that reference counts and struct copies are handled in one place.
#include "backend/c_generator.h"
#include "backend/c_naming.h"

static bool is_null_type(const TYPE_REF& type) {
  return type.type() && type.type()->kind == TYPE_NULL && type.rank == 0;
}

const METHOD* C_GENERATOR::struct_assignment(const TYPE_REF& type, const METHOD* chosen) {
  if (chosen) return chosen;
  return is_struct_value(type) ? type.type()->assignment : nullptr;
}

void C_GENERATOR::default_init(const TYPE_REF& type, const std::string& target) {
  if (is_struct_value(type)) {
    line(function_c_name(type.type()->default_constructor) + "(&" + target + ");");
  } else if (is_reference(type)) {
    line(target + ".ptr = 0;");
    line(target + ".ref = 0;");
  } else {
    line(target + " = 0;");
  }
}

void C_GENERATOR::copy_value(const TYPE_REF& type, const std::string& target,
                             const std::string& source) {
  if (is_struct_value(type) && type.type()->copy_constructor) {
    line(function_c_name(type.type()->copy_constructor) + "(&" + target + ", &" + source + ");");
  } else if (is_reference(type)) {
    if (is_null_type(type))
      line(target + " = *(__kesl_ref_t*)&" + source + ";");
    else
      line(target + " = " + source + ";");
    line("__KESL_INC_REF(" + target + ");");
  } else {
    line(target + " = " + source + ";");
  }
}

// The new count is taken before the old one is given back, so assigning a value to
// the storage that already holds it never reads a freed block.
void C_GENERATOR::assign_value(const TYPE_REF& type, const std::string& target,
                               const std::string& source, const METHOD* op,
                               int argument_temporary) {
  const METHOD* assignment = struct_assignment(type, op);
  if (is_struct_value(type) && assignment) {
    ARGUMENT argument{source, type, argument_temporary};
    line(function_c_name(assignment) + "(&" + target + ", " +
         argument_list(assignment, {argument}) + ");");
  } else if (is_reference(type)) {
    line("__KESL_INC_REF(" + source + ");");
    line("__KESL_DEC_REF(" + target + ");");
    line(target + " = " + source + ";");
  } else {
    line(target + " = " + source + ";");
  }
}

void C_GENERATOR::release_value(const TYPE_REF& type, const std::string& target) {
  if (is_struct_value(type)) {
    if (type.type()->destructor)
      line(function_c_name(type.type()->destructor) + "(&" + target + ");");
  } else if (is_reference(type)) {
    line("__KESL_DEC_REF(" + target + ");");
  }
}

std::string C_GENERATOR::argument_list(const METHOD* callee,
                                       const std::vector<ARGUMENT>& arguments) {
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
        line(item + " = " + argument.text + ";");
        item = "&" + item;
      } else {
        item = "&" + argument.text;
      }
    } else {
      item = temporary_name(argument.temporary);
      if (is_null_type(argument.type))
        default_init(param.type, item);
      else
        copy_value(param.type, item, argument.text);
    }
    if (i) list += ", ";
    list += item;
  }
  return list;
}
