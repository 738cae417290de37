// FUNCTION_STATE: what the preparation pass computes for one instruction list (a
// method's code or a field initialiser) and the writing pass reads. Preparing reserves
// temporaries, label names and declarations; writing only reads this state, so the same
// prepared list (a field initialiser) can be written into several constructors.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "semantic/model.h"

struct RELEASE {
  int temporary = -1;
  bool owned = false;  // holds a count (or struct copy) to give back after its statement
};

struct TEMPORARY {
  int number = -1;
  TYPE_REF type;  // category REF_TYPE; by-reference flag set for address temporaries
};

struct INSTRUCTION_TEXT {
  // The C expression of the value, or a label name. Expression texts are completed by the
  // writing pass (a call's text holds its argument temporaries), hence mutable.
  mutable std::string text;
  // The writing pass built `text` for the one instruction that reads it, which may take
  // it over: an expression of N operators then holds one text of its current length
  // rather than N texts of growing lengths. Built anew on every write of the list.
  mutable bool handed_on = false;
  int readers = 0;               // instructions that name this one as an operand
  std::vector<int> temporaries;  // numbers in allocation order (argument slots: -1 unused)
  std::vector<RELEASE> releases;
  int block = -1;                 // innermost open block; a block open records its own
  bool condition_stored = false;  // OP_IF: the condition went through a bool temporary
  bool owning = false;            // OP_COND_BEGIN: the result temporary holds its own count
  bool result_stored = false;     // calls: the result goes to an owned temporary (the text)
  int counted_receiver = -1;      // method calls: the receiver's counted copy (counted_receiver.h)
  bool borrowing_call = false;    // calls: to the callee's borrowing entry (borrowing_entry.h)
  // A used value stored in this temporary where it stands, so that C evaluates it in the
  // documented order (evaluation_order.h); -1 when its reader takes its text.
  int stored_value = -1;
  std::string stored_from;  // a stored variable: the variable's own text
  // Member and element accesses: the object temporary holds a count until the statement
  // ends (held_storage.h).
  bool holds_object = false;
  // Operators: the depth of parentheses of the C text, and the temporary that holds the
  // value when that depth reaches MAX_C_NESTING (-1: the text is handed on).
  int nesting = 0;
  int nesting_temporary = -1;
};

// Operators hand their C text on to their reader, so a chain of N operators would be one
// C expression N parentheses deep: gcc's parser overflows its stack near 40,000 levels
// and clang refuses more than 256. At this depth the value goes through a temporary,
// which leaves the C of every shallower expression as it was.
inline constexpr int MAX_C_NESTING = 200;

struct BLOCK_INFO {
  std::vector<int> locals;             // declaration instructions, in order
  std::vector<TEMPORARY> temporaries;  // declared at the block's start
};

struct FUNCTION_STATE {
  const CODE* code = nullptr;
  const METHOD* method = nullptr;  // null for a field initialiser
  const TYPE* owner = nullptr;     // the type of a member, method or initialiser
  std::vector<INSTRUCTION_TEXT> texts;
  std::vector<BLOCK_INFO> blocks;
  std::vector<TEMPORARY> outer_temporaries;  // allocated outside every block
  std::vector<TEMPORARY> free_pool;
  std::map<int, TYPE_REF> temporary_types;
  std::map<int, std::vector<RELEASE>> branch_releases;  // OP_COND_ELSE / OP_COND_END

  // Automaton methods: the relax-point table, the subauto id (-1 for the body) and
  // whether the method is a METHOD_AUTO at all.
  bool automaton = false;
  int subauto = -1;
  const RELAX_POINT_TABLE* relax_points = nullptr;

  // Per instruction: the used values stored where they stand (evaluation_order.h), and
  // the accesses whose object temporary holds a count (held_storage.h).
  std::vector<bool> stored_in_order;
  std::vector<bool> held;
  // `codegen = fast;`: per instruction, the OP_LOCALs that take no count of their own
  // (backend/release_analysis.h). Empty otherwise.
  std::vector<bool> borrowed;
  // `codegen = fast;`: the code is written as the method's borrowing entry, which gives
  // back no count of the parameters it borrows (backend/borrowing_entry.h).
  bool borrowing_entry = false;
};

inline bool is_borrowed(const FUNCTION_STATE& state, int index) {
  return index >= 0 && index < static_cast<int>(state.borrowed.size()) && state.borrowed[index];
}

// Points the state at an instruction list; automaton methods also get their relax-point
// table and subauto id.
void setup_function_state(FUNCTION_STATE& state, const CODE& code, const METHOD* method,
                          const TYPE* owner);

// The relax word expression of an automaton method: R of the dispatch and the relax.
std::string relax_word(const FUNCTION_STATE& state);

inline const INSTRUCTION& instruction_at(const FUNCTION_STATE& state, int index) {
  return (*state.code)[index];
}
// The C text of an instruction's operand.
inline const std::string& operand_text(const FUNCTION_STATE& state, int index, int position) {
  return state.texts[instruction_at(state, index).operands[position]].text;
}
