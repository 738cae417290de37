// The two passes over an instruction list: `prepare_code` (temporaries, releases, labels,
// the declarations the code needs) and `write_code` (the C statements). Automaton and
// event instructions are written by emit_automata.cpp and emit_events.cpp.
#pragma once

#include <span>

#include "backend/c_generator.h"
#include "backend/function_state.h"

void setup_function_state(FUNCTION_STATE& state, const CODE& code, const METHOD* method,
                          const TYPE* owner);
void prepare_code(C_GENERATOR& generator, FUNCTION_STATE& state);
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
  void release_declarations(std::span<const int> declarations);
  void release_locals_and_parameters(int index);
  void release_parameters();

  // Automaton and event instructions.
  void write_relax(int index);
  void write_send(int index);
  void write_post(int index);
  void write_out_call(int index);
  void write_subscription(int index);
  void write_on_event(int index);

  const INSTRUCTION& at(int index) const { return (*s.code)[index]; }
  const std::string& text(int index) const { return s.texts[index].text; }
  const std::string& operand_text(int index, int position) const {
    return text(at(index).operands[position]);
  }
  std::vector<ARGUMENT> arguments(int index, size_t first_operand) const;

  C_GENERATOR& g;
  const FUNCTION_STATE& s;
  std::vector<int> open_blocks;
};

bool is_null_literal(const INSTRUCTION& instruction);
