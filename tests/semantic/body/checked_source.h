// A small fixture for the body tests: one module parsed from source text, declared and
// body-checked as the driver would, with everything the checker printed captured.
#pragma once

#include <sstream>
#include <string>

#include "semantic/compiler_context.h"

class CHECKED_SOURCE {
 public:
  // Parses and checks `source` as module "m.kesl". Stops after the first stage that
  // reports an error; `errors` is the count of that stage.
  explicit CHECKED_SOURCE(const std::string& source);

  // Diagnostic lines, without the module-name line the parser's driver prints.
  std::string output() const { return output_.str(); }
  int errors = 0;
  bool bodies_checked = false;  // declarations passed, so the body pass ran

  // The code of the first method with that name ("auto" for an automaton body; the
  // type's name qualifies it as "Type.name"). Fails the test when there is none.
  const CODE& code_of(const std::string& method) const;
  METHOD* method(const std::string& name) const;
  TYPE* type(const std::string& name) const;

  COMPILER_CONTEXT compiler;
  MODULE* module = nullptr;

 private:
  std::ostringstream output_;
};
