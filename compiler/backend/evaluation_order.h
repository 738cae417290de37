// The documented order of evaluation in C. The checker's instructions stand in the order
// a program evaluates (the left operand first, call arguments from the last to the
// first), but the writing pass places a used value into the C text of its reader: a
// call with an int result, a variable or a field read is evaluated where that text is,
// and in one C expression in an order C leaves open. Where that would let a program see
// another order (two calls that print, a read of storage a later call changes, an
// increment beside a read of its variable), the earlier value is stored in a temporary
// where its instruction stands. Values whose order nothing can observe, such as calls of
// methods that only compute, stay in one expression.
#pragma once

#include <map>
#include <vector>

#include "semantic/model.h"

// What a call of a method can do besides giving its result.
enum class CALL_EFFECT {
  kAnything,      // output, stores, events, releases: anything a program can see
  kReadsStorage,  // reads fields, elements or by-reference arguments, changes nothing
  kOutside,       // changes only what lies outside the program's storage (output, input)
  kComputes,      // computes from its arguments alone
};

// Per method, memoised; recursion counts as anything. Every extern method but the runtime
// module's arithmetic, input, output and clocks can do anything.
class EFFECT_ANALYSIS {
 public:
  CALL_EFFECT effect_of(const METHOD* method);

 private:
  // `constructing`: the code of a constructor, which may store into its own object.
  CALL_EFFECT effect_of_code(const CODE& code, bool constructing);
  std::map<const METHOD*, CALL_EFFECT> known_;
};

// For each instruction of `code`: true for the used values that the writing pass stores in
// a temporary where they stand, so that C evaluates them in the documented order.
// `checked_divisions`: the divisions whose check may end the program (division_check.h),
// which output and other effects must not overtake.
std::vector<bool> values_stored_in_order(const CODE& code, EFFECT_ANALYSIS& effects,
                                          const std::vector<bool>& checked_divisions);
