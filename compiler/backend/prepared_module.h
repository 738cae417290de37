// What the preparation pass over a module's members stores for the writing pass: the
// prepared code of every method and field initialiser, and the argument temporaries the
// compiler-made members of each type reserved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "backend/emit_automata.h"
#include "backend/function_state.h"

// A list whose prepared state was dropped after the first pass: the file's temporary and
// label counters where its preparation began, and where its analyses are kept. Prepared
// again from them once the whole file was prepared, the list reserves the same
// temporaries and labels and finds every declaration it needs already written: its state
// comes out as the first preparation made it, and nothing reaches the file.
struct DROPPED_LIST {
  const void* list = nullptr;  // the METHOD or FIELD; null once prepared again
  int temporary = 0;
  int label = 0;
  // The analyses (FUNCTION_STATE::stored_in_order, held, borrowed), one after the other
  // from `analyses` in PREPARED_MODULE::dropped_analyses.
  size_t analyses = 0;
  uint32_t stored_in_order = 0, held = 0, borrowed = 0;  // their lengths
};

struct PREPARED_MODULE {
  std::map<const METHOD*, FUNCTION_STATE> methods;
  std::map<const FIELD*, FUNCTION_STATE> fields;
  // The lists prepared once the held lists had reached the writer's limit, in the order
  // the first pass met them, which is the order they are written in. A few bytes each:
  // a big module holds one for nearly every list.
  std::vector<DROPPED_LIST> dropped;
  std::vector<bool> dropped_analyses;
  size_t next_dropped = 0;       // the first not prepared again yet
  size_t held_instructions = 0;  // in the lists the first pass kept
  // Argument temporaries of a compiler-made "=" operator, one per field (-1: none).
  std::map<const TYPE*, std::vector<int>> assignment_temporaries;
  // Argument temporaries of the relax-state assignment of a type's "=" operator.
  std::map<const TYPE*, RELAX_ASSIGN_TEMPORARIES> relax_assign_temporaries;
};
