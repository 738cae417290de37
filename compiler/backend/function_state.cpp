/*
 * Binds a state to its instruction list and supplies the relax word's C text. Subautos use their
 * own id and relax-point table, the body its owner's.
 */
#include "backend/function_state.h"

#include "backend/c_generator.h"
#include "backend/c_naming.h"

std::string relax_word(const FUNCTION_STATE& state) {
  std::string word = this_prefix(state.owner) + "__kesl_relax";
  // Subauto 2 gives `__kesl_relax_2` after the prefix; the body's -1 adds no suffix.
  if (state.subauto >= 0) word += "_" + std::to_string(state.subauto);
  return word;
}

void setup_function_state(FUNCTION_STATE& state, const CODE& code, const METHOD* method,
                          const TYPE* owner) {
  state.code = &code;
  state.method = method;
  state.owner = owner;
  if (method && method->kind == METHOD_AUTO) {
    state.automaton = true;
    const SUBAUTO* sub = find_subauto(method);
    state.subauto = sub ? sub->id : -1;
    state.relax_points = sub ? &sub->relax_points : &owner->relax_points;
  }
}
