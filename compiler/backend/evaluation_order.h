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

#include <functional>
#include <map>
#include <set>
#include <vector>

#include "semantic/model.h"

// What a call of a method can do besides giving its result, as bits: a call that can fail
// a run-time check ends the program, which is as visible as output.
enum class CALL_EFFECT : int {
  kComputes = 0,         // computes from its arguments alone, and cannot fail
  kReadsStorage = 1,     // reads fields, elements or by-reference arguments, changes nothing
  kOutside = 2,          // output, input, clocks, or a check that may fail
  kReadsAndOutside = 3,  // both
  kAnything = 7,         // stores, events, releases: anything a program can see
};

inline CALL_EFFECT operator|(CALL_EFFECT a, CALL_EFFECT b) {
  return static_cast<CALL_EFFECT>(static_cast<int>(a) | static_cast<int>(b));
}
inline bool has(CALL_EFFECT effect, CALL_EFFECT part) {
  return (static_cast<int>(effect) & static_cast<int>(part)) == static_cast<int>(part);
}

// Per method, memoised. A recursive call is taken to do what the rest of the body does;
// a result that rested on such an assumption about another method still being analysed
// is not kept. Every extern method but the runtime module's arithmetic, input, output and
// clocks can do anything.
class EFFECT_ANALYSIS {
 public:
  CALL_EFFECT effect_of(const METHOD* method);
  // Effects known without a method's code (see RELEASE_ANALYSIS::known_elsewhere).
  std::function<bool(const METHOD*, CALL_EFFECT*)> known_elsewhere;
  // When set, every method asked about goes into it.
  std::set<const METHOD*>* asked = nullptr;

 private:
  // `constructing`: the code of a constructor, which may store into its own object.
  CALL_EFFECT effect_of_code(const CODE& code, bool constructing);
  std::map<const METHOD*, CALL_EFFECT> known_;
  std::set<const METHOD*> running_;
  std::set<const METHOD*> assumed_;  // running methods taken to compute, for the current one
};

// For each instruction of `code`: true for the used values that the writing pass stores in
// a temporary where they stand, so that C evaluates them in the documented order.
// `checked_divisions`: the divisions whose check may end the program (division_check.h),
// which output and other effects must not overtake.
std::vector<bool> values_stored_in_order(const CODE& code, EFFECT_ANALYSIS& effects,
                                         const std::vector<bool>& checked_divisions);
