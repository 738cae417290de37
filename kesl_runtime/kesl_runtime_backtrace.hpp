// kesl_runtime_backtrace.hpp - the kesl backtrace of a failing program, and
// the kesl names of the C names the back end writes.
//
// Included by runtime sources inside their pack(push)/pack(pop) bracket,
// after kesl_runtime.hpp.
#ifndef KESL_RUNTIME_BACKTRACE_HPP
#define KESL_RUNTIME_BACKTRACE_HPP

#include <string>
#include <vector>

#include "kesl_runtime_failure.hpp"

namespace kesl {

// One line of the backtrace: a kesl function with its place, or a delivery
// the runtime or a send made on the way.
struct BACKTRACE_LINE {
  bool is_delivery;
  std::string text;
  std::string file;  // empty when unknown
  int line;
};

struct BACKTRACE {
  std::vector<BACKTRACE_LINE> lines;  // innermost first
  bool more_frames = false;           // the walk stopped before the outermost frame
  std::string why_none;               // set when there is no backtrace
};

// Walks the stack of the running program and reads its names and places from
// the program's debug information. Not async-signal-safe: called when the
// program ends, after its report is written.
BACKTRACE collect_backtrace();
void write_backtrace(int fd, const BACKTRACE& backtrace);

// The kesl place ("main.kesl:24") of the call that returns to `return_address`,
// from the program's debug information; empty when it cannot be told.
std::string place_of_call(const void* return_address);

// Names: "Light.add(int, inout string)" for "__kesl__Light___add___int___string_r"
// (is_method: the function's first parameter is its receiver); C names that
// are not kesl ones come back unchanged.
std::string kesl_function_name(const std::string& c_name, bool is_method);
// "int[]" for the key "int_a"; by_reference (if given) is set for an "_r" key.
std::string kesl_type_name(const std::string& key, bool* by_reference);
std::string unescape_c_name(const std::string& text);
// Whether a C name is an automaton's body or a subauto's ("...___auto", "...___auto_2").
bool is_automaton_procedure(const std::string& c_name);

}  // namespace kesl

#endif  // KESL_RUNTIME_BACKTRACE_HPP
