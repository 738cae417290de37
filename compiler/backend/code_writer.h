// The writing pass over a prepared instruction list: the C statements, reading only what
// the preparation pass stored. Automaton and event instructions are written by
// emit_automata.cpp and emit_events.cpp.
#pragma once

#include <span>

#include "backend/c_generator.h"
#include "backend/function_state.h"
#include "backend/value_helpers.h"

void write_code(C_GENERATOR& generator, const FUNCTION_STATE& state);

// Temporary declarations of a block, or of the code outside any block (field initialisers).
void declare_temporaries(C_GENERATOR& generator, const std::vector<TEMPORARY>& temporaries);
// Gives back the owned temporaries among `releases`, the last first.
void write_releases(C_GENERATOR& generator, const FUNCTION_STATE& state,
                    const std::vector<RELEASE>& releases);

class CODE_WRITER {
 public:
  CODE_WRITER(C_GENERATOR& generator, const FUNCTION_STATE& state) : g(generator), s(state) {}
  void write_all();

 private:
  void write(int index);
  void write_block_open(int index);
  void write_block_close(int index);
  void write_local(int index);
  void write_call(int index);
  void write_member(int index);
  void write_new_array(int index);
  void write_new_object(int index);
  void write_assign(int index);
  void write_if(int index);
  void write_cond_branch(int index, bool last);
  void write_return(int index);
  void write_expression(int index, const std::string& expression);  // used or statement
  // Small integer and char arithmetic converted back to its type (it wraps).
  std::string wrapped(int index, std::string expression) const;
  // A value stored where it stands (evaluation_order.h): its text goes to its temporary.
  void store_value(int index);
  void release_declarations(std::span<const int> declarations);
  void release_local(int declaration);  // nothing for a borrowed local
  void release_locals_and_parameters(int index);
  void release_parameters();
  void write_relax(int index);

  const INSTRUCTION& at(int index) const { return instruction_at(s, index); }
  const std::string& text(int index) const { return s.texts[index].text; }
  const std::string& operand_text(int index, int position) const {
    return ::operand_text(s, index, position);
  }
  // The operand's text for the one expression that reads it: moved out when the writing
  // pass built it for this reader alone, copied otherwise.
  std::string take_operand(int index, int position) const;
  // Sets the text of a used value that its reader may take over.
  void hand_on(int index, std::string text) const;
  std::vector<ARGUMENT> arguments(int index, size_t first_operand) const;

  C_GENERATOR& g;
  const FUNCTION_STATE& s;
  std::vector<int> open_blocks;
};
