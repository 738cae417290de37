// What the preparation pass over a module's members stores for the writing pass: the
// prepared code of every method and field initialiser, and the argument temporaries the
// compiler-made members of each type reserved.
#pragma once

#include <map>
#include <vector>

#include "backend/emit_automata.h"
#include "backend/function_state.h"

struct PREPARED_MODULE {
  std::map<const METHOD*, FUNCTION_STATE> methods;
  std::map<const FIELD*, FUNCTION_STATE> fields;
  // Argument temporaries of a compiler-made "=" operator, one per field (-1: none).
  std::map<const TYPE*, std::vector<int>> assignment_temporaries;
  // Argument temporaries of the relax-state assignment of a type's "=" operator.
  std::map<const TYPE*, RELAX_ASSIGN_TEMPORARIES> relax_assign_temporaries;
};
