// Writes one module's C file: the include line, a preparation pass over the member chain
// (declarations and prototypes gather after the include line) and a writing pass that
// defines every function with code and every type's constructors and destructors.
#pragma once

#include <map>

#include "backend/c_generator.h"
#include "backend/emit_automata.h"
#include "backend/function_state.h"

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

  // Constructors, destructors and assignment of a type (emit_constructors.cpp).
  void write_type_members(const TYPE* type);
  void write_constructor(const TYPE* type, const METHOD* constructor);
  void write_implicit_copy(const TYPE* type, const METHOD* constructor);
  void write_fieldwise(const TYPE* type, const METHOD* constructor);
  void write_implicit_destructor(const TYPE* type, const METHOD* destructor);
  void write_implicit_assignment(const TYPE* type, const METHOD* assignment);

  C_GENERATOR& g;
  std::map<const METHOD*, FUNCTION_STATE> methods_;
  std::map<const FIELD*, FUNCTION_STATE> fields_;
  // Argument temporaries of a compiler-made "=" operator, one per field (-1: none).
  std::map<const TYPE*, std::vector<int>> assignment_temporaries_;
  // Argument temporaries of the relax-state assignment of a type's "=" operator.
  std::map<const TYPE*, RELAX_ASSIGN_TEMPORARIES> relax_assign_temporaries_;
};
