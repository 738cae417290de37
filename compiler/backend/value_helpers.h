// The value helpers every emitter uses to initialise, copy, assign and release storage
// of any type, so that reference counts and struct copies are handled in one place.
// Each writes whole lines at the generator's current indentation.
#pragma once

#include <string>
#include <vector>

#include "backend/c_generator.h"

// One argument of a call: the operand's C text and type, and the argument temporary a
// by-value parameter copies it into (-1 for by-reference parameters that take the
// operand's address directly).
struct ARGUMENT {
  std::string text;
  TYPE_REF type;
  int temporary = -1;
};

void default_init(C_GENERATOR& generator, const TYPE_REF& type, const std::string& target);
void copy_value(C_GENERATOR& generator, const TYPE_REF& type, const std::string& target,
                const std::string& source);
// `op` is the struct's chosen or implicit "=" operator (null for plain copies); its
// argument is built from `source` with `argument_temporary` for a by-value parameter.
void assign_value(C_GENERATOR& generator, const TYPE_REF& type, const std::string& target,
                  const std::string& source, const METHOD* op = nullptr,
                  int argument_temporary = -1);
void release_value(C_GENERATOR& generator, const TYPE_REF& type, const std::string& target);
// The argument items joined by ", "; the copies into argument temporaries are written
// first, so each by-value argument carries a fresh count the callee releases. A call of
// the callee's borrowing entry (`borrowing`) copies the parameters it borrows without a
// count.
std::string argument_list(C_GENERATOR& generator, const METHOD* callee,
                          const std::vector<ARGUMENT>& arguments, bool borrowing = false);

// The "=" operator used for a struct assignment: the chosen one, else the type's own.
const METHOD* struct_assignment(const TYPE_REF& type, const METHOD* chosen);
