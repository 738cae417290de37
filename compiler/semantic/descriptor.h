// Descriptor texts, the predicates on value descriptors and their compatibility.
//
// Every `{name}` of a diagnostic that shows a type or a signature is a descriptor text:
// "int[]", "global", "int Player.score(int,out string)", "Player(inout Player)",
// "Ball.operator float()".
#pragma once

#include <string>

#include "semantic/model.h"
#include "semantic/type_ref.h"

// Text of a type, the namespace, or a function or bound method; "" for anything else.
std::string descriptor_text(const TYPE_REF& ref);
// Text of a method as a signature (what a REF_FUNCTION to it shows). Constructors show
// no result and no owner: "Player(inout Player)".
std::string method_text(const METHOD& method);
// Text of a type as written: its name, no rank.
std::string type_text(const TYPE* type);

// The predicates hold only for descriptors of category REF_TYPE, REF_VARIABLE or
// REF_VALUE; a function, a namespace or an empty descriptor satisfies none of them.
bool has_type(const TYPE_REF& ref);
bool is_reference(const TYPE_REF& ref);  // an array, null, an auto, an event or a string
bool is_integral(const TYPE_REF& ref);   // rank 0 and an integer type
bool is_numeric(const TYPE_REF& ref);    // rank 0 and an integer or floating type
bool is_boolean(const TYPE_REF& ref);
bool is_null(const TYPE_REF& ref);
bool is_value(const TYPE_REF& ref);          // REF_VARIABLE or REF_VALUE
bool is_struct_value(const TYPE_REF& ref);   // rank 0 of a struct type
TYPE_KIND target_kind(const TYPE_REF& ref);  // the target TYPE's kind, 0 when it has none

// Compatible: null against any reference (either side), or the same rank and target.
// Neither the category nor the by-reference flag is compared; there is no widening.
bool compatible(const TYPE_REF& a, const TYPE_REF& b);
// Same rank, by-reference flag and target.
bool same_type(const TYPE_REF& a, const TYPE_REF& b);

inline TYPE_REF type_ref(TYPE* type, REF_CATEGORY category = REF_TYPE, int rank = 0) {
  return TYPE_REF{category, rank, 0, type};
}
// `ref` with another category, rank, flag and target kept.
inline TYPE_REF with_category(TYPE_REF ref, REF_CATEGORY category) {
  ref.category = category;
  return ref;
}
