// A fixture for source tests: modules given as text, parsed and taken through the
// declaration passes, the entry-point check, the body pass and the value sizes as the
// driver runs them, with everything the compiler printed captured.
#pragma once

#include <map>
#include <sstream>
#include <string>

#include "semantic/compiler_context.h"

struct COMPILE_OPTIONS {
  bool entry_point = false;  // run the main(string[]) check (only while no error)
};

class COMPILED_SOURCE {
 public:
  // One module "m.kesl".
  explicit COMPILED_SOURCE(const std::string& source, COMPILE_OPTIONS options = {});
  // Several modules by display name, processed in name order.
  explicit COMPILED_SOURCE(const std::map<std::string, std::string>& modules,
                           COMPILE_OPTIONS options = {});

  // Every line printed, the module names of the parse stage included.
  std::string output() const { return output_.str(); }
  int errors = 0;

  TYPE* type(const std::string& name) const;
  // The first method of the module chain with that name ("Type.name" to qualify it).
  METHOD* method(const std::string& name) const;
  MODULE* module(const std::string& name = "m.kesl") const;

  COMPILER_CONTEXT compiler;

 private:
  void run(COMPILE_OPTIONS options);
  std::map<std::string, std::string> sources_;
  std::ostringstream output_;
};
