// Writes one module's C file: the include line, a preparation pass over the member chain
// (declarations and prototypes gather after the include line) and a writing pass that
// defines every function with code and every type's constructors and destructors.
//
// The writing pass needs each list's prepared state, which takes several times the memory
// of its instructions. The first pass keeps the states of the lists it meets first, up to
// a limit of instructions; every later one it drops and prepares again right before it is
// written. A module's memory then stays that of its model whatever its size, while a
// module within the limit is prepared only once.
#pragma once

#include <cstddef>

#include "backend/c_generator.h"
#include "backend/prepared_module.h"

// Enough for a module of some thousand lines; a prepared instruction holds about 200 bytes.
inline constexpr size_t HELD_PREPARED_INSTRUCTIONS = size_t{1} << 14;

class MODULE_WRITER {
 public:
  // `held_instructions`: how many instructions of prepared lists the first pass may keep
  // (0: none, every list is prepared again when written). The C text is the same for any.
  explicit MODULE_WRITER(C_GENERATOR& generator,
                         size_t held_instructions = HELD_PREPARED_INSTRUCTIONS)
      : g(generator), held_limit_(held_instructions) {}
  void write(MODULE& module);

  // Exposed for the tests of single members.
  void prepare_member(const MODULE_MEMBER& member);
  void write_member(const MODULE_MEMBER& member);

 private:
  void prepare_method(const METHOD* method);
  void prepare_type(const TYPE* type);
  void write_method(const METHOD* method);
  // The first preparation of a list: its state is kept while the limit allows, else only
  // where its numbering started.
  template <typename KEY>
  void prepare_first(KEY key, const CODE& code, const METHOD* method, const TYPE* owner,
                     std::map<KEY, FUNCTION_STATE>& held);
  void drop(const void* list, int first_temporary, int first_label, FUNCTION_STATE& state);
  // The state of a list for writing, prepared again when the first pass dropped it.
  template <typename KEY>
  FUNCTION_STATE& prepared_for_writing(KEY key, const CODE& code, const METHOD* method,
                                       const TYPE* owner, std::map<KEY, FUNCTION_STATE>& held);
  DROPPED_LIST* find_dropped(const void* list);
  void prepare_again(DROPPED_LIST& dropped, FUNCTION_STATE& state);
  FUNCTION_STATE& method_for_writing(const METHOD* method, const TYPE* owner);
  void restore_type_lists(const TYPE* type);

  C_GENERATOR& g;
  size_t held_limit_;
  PREPARED_MODULE prepared_;
};
