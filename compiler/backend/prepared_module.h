// What the preparation pass over a module's members stores for the writing pass: the
// prepared code of every method and field initialiser, and the argument temporaries the
// compiler-made members of each type reserved.
#pragma once

#include <cstddef>
#include <map>
#include <vector>

#include "backend/emit_automata.h"
#include "backend/function_state.h"

// The file's temporary and label counters where the preparation of one list began.
// Prepared again from them once the whole file was prepared, the list reserves the same
// temporaries and labels and finds every declaration it needs already written: its state
// comes out as the first preparation made it, and nothing reaches the file.
struct NUMBERING_START {
  int temporary = 0;
  int label = 0;
};

struct PREPARED_MODULE {
  std::map<const METHOD*, FUNCTION_STATE> methods;
  std::map<const FIELD*, FUNCTION_STATE> fields;
  // Lists prepared once the held lists had reached the writer's limit: their states were
  // dropped, and they are prepared again right before they are written.
  std::map<const METHOD*, NUMBERING_START> dropped_methods;
  std::map<const FIELD*, NUMBERING_START> dropped_fields;
  size_t held_instructions = 0;  // in the lists the first pass kept
  // Argument temporaries of a compiler-made "=" operator, one per field (-1: none).
  std::map<const TYPE*, std::vector<int>> assignment_temporaries;
  // Argument temporaries of the relax-state assignment of a type's "=" operator.
  std::map<const TYPE*, RELAX_ASSIGN_TEMPORARIES> relax_assign_temporaries;
};
