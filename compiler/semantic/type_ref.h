// TYPE_REF: the value descriptor of result, parameter and field types and of every
// checked expression.
#pragma once

#include <cstdint>

struct TYPE;
struct NAMESPACE;
struct METHOD;

enum REF_CATEGORY : int {
  REF_NONE = 0,
  REF_TYPE = 1,
  REF_NAMESPACE = 2,
  REF_VARIABLE = 3,
  REF_VALUE = 4,
  REF_FUNCTION = 5,
  REF_BOUND_METHOD = 6,
  REF_QUALIFIED_FUNCTION = 7,
};

struct TYPE_REF {
  REF_CATEGORY category = REF_NONE;
  int rank = 0;              // number of "[]"
  uint8_t by_reference = 0;  // inout / out parameters
  // TYPE for categories 1, 3, 4; NAMESPACE for 2; METHOD for 5-7.
  void* target = nullptr;

  TYPE* type() const { return static_cast<TYPE*>(target); }
  NAMESPACE* name_space() const { return static_cast<NAMESPACE*>(target); }
  METHOD* method() const { return static_cast<METHOD*>(target); }
};
