/*
 * Turns types, methods and other descriptors into the text shown in diagnostics, and answers
 * questions about what a TYPE_REF denotes. Text is built up from type_text through typed_text,
 * which adds the array brackets; descriptor_text chooses by category and hands functions to
 * method_text. The kind tests go through has_type, so a function, a namespace or a null target has
 * no kind and is never read as a type. No state is kept.
 */
#include "semantic/descriptor.h"

std::string type_text(const TYPE* type) { return type ? name_text(type->name) : std::string(); }

namespace {

std::string typed_text(const TYPE_REF& ref) {
  std::string text = type_text(ref.type());
  for (int i = 0; i < ref.rank; ++i) text += "[]";
  return text;
}

const char* mode_prefix(int mode) {
  if (mode == PARAM_INOUT) return "inout ";
  if (mode == PARAM_OUT) return "out ";
  return "";
}

}  // namespace

std::string method_text(const METHOD& m) {
  // The operator named "(T)" shows its result after the keyword instead of in front: converting
  // Point to int reads "Point.operator int()". An ordinary method reads like "void
  // Point.move(int,inout int)".
  bool conversion = m.kind == METHOD_OPERATOR && name_text(m.name) == "(T)";
  std::string text;
  if (m.kind != METHOD_CONSTRUCTOR && !conversion) text += typed_text(m.result) + " ";
  // A constructor is named after its type already: "Point(int,int)".
  if (m.kind != METHOD_FUNCTION && m.kind != METHOD_CONSTRUCTOR)
    text += type_text(m.owner_type()) + ".";
  if (m.kind == METHOD_OPERATOR) {
    text += "operator";
    text += conversion ? " " + typed_text(m.result) : name_text(m.name);
  } else {
    text += name_text(m.name);
  }
  text += "(";
  for (size_t i = 0; i < m.params.size(); ++i) {
    if (i) text += ",";
    text += mode_prefix(m.params[i].mode);
    text += typed_text(m.params[i].type);
  }
  return text + ")";
}

std::string descriptor_text(const TYPE_REF& ref) {
  switch (ref.category) {
    case REF_TYPE:
    case REF_VARIABLE:
    case REF_VALUE: return typed_text(ref);
    case REF_NAMESPACE: return ref.name_space() ? name_text(ref.name_space()->name) : std::string();
    case REF_FUNCTION:
    case REF_BOUND_METHOD: return ref.method() ? method_text(*ref.method()) : std::string();
    default: return std::string();
  }
}

bool has_type(const TYPE_REF& ref) {
  return (ref.category == REF_TYPE || ref.category == REF_VARIABLE || ref.category == REF_VALUE) &&
         ref.target != nullptr;
}

TYPE_KIND target_kind(const TYPE_REF& ref) {
  return has_type(ref) ? ref.type()->kind : TYPE_KIND{};
}

bool is_reference(const TYPE_REF& ref) {
  if (!has_type(ref)) return false;
  int kind = ref.type()->kind;
  // Arrays are references whatever they hold, so int[] is one and int is not. A struct of rank 0
  // is held by value.
  return ref.rank > 0 || kind == TYPE_NULL || kind == TYPE_AUTO || kind == TYPE_EVENT;
}

bool is_integral(const TYPE_REF& ref) { return ref.rank == 0 && target_kind(ref) == TYPE_INTEGER; }

bool is_numeric(const TYPE_REF& ref) {
  int kind = target_kind(ref);
  return ref.rank == 0 && (kind == TYPE_INTEGER || kind == TYPE_FLOAT);
}

bool is_boolean(const TYPE_REF& ref) { return ref.rank == 0 && target_kind(ref) == TYPE_BOOL; }
// Rank is not looked at, and the null type itself passes as well as a value of it.
bool is_null(const TYPE_REF& ref) { return target_kind(ref) == TYPE_NULL; }
bool is_value(const TYPE_REF& ref) {
  return ref.category == REF_VARIABLE || ref.category == REF_VALUE;
}
bool is_struct_value(const TYPE_REF& ref) {
  return ref.rank == 0 && target_kind(ref) == TYPE_STRUCT;
}

bool compatible(const TYPE_REF& a, const TYPE_REF& b) {
  // Null goes with any reference on either side; otherwise rank and target must be equal, so int
  // does not go with float.
  if (is_null(a) && is_reference(b)) return true;
  if (is_null(b) && is_reference(a)) return true;
  return a.rank == b.rank && a.target == b.target;
}

bool same_type(const TYPE_REF& a, const TYPE_REF& b) {
  // Unlike compatible, this tells by-reference from by-value, but a variable and a plain value of
  // one type still count as the same.
  return a.rank == b.rank && a.by_reference == b.by_reference && a.target == b.target;
}
