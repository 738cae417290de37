// Writes one module's C file: the include line, a preparation pass over the member chain
// (declarations and prototypes gather after the include line) and a writing pass that
// defines every function with code and every type's constructors and destructors.
#pragma once

#include "backend/c_generator.h"
#include "backend/prepared_module.h"

class MODULE_WRITER {
 public:
  explicit MODULE_WRITER(C_GENERATOR& generator) : g(generator) {}
  void write(MODULE& module);

  // Exposed for the tests of single members.
  void prepare_member(const MODULE_MEMBER& member);
  void write_member(const MODULE_MEMBER& member);

 private:
  void prepare_method(const METHOD* method);
  void prepare_type(const TYPE* type);
  void write_method(const METHOD* method);
  FUNCTION_STATE& state_of(const METHOD* method, const TYPE* owner);

  C_GENERATOR& g;
  PREPARED_MODULE prepared_;
};
