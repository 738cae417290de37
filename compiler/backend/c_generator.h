// C_GENERATOR writes one generated C file: it owns the output stream and indentation
// and knows, through the file's EMIT_CONTEXT, which structures and prototypes the file
// already holds. Declarations are written once per file, at the point of first need.
#pragma once

#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "backend/backend_state.h"
#include "backend/line_directives.h"
#include "semantic/model.h"

struct COMPILER_CONTEXT;

// A declared type as a hash key: the type and its rank, which is what makes two
// declaration keys the same (TYPE_KEY_LESS orders them, by name).
using DECLARED_KEY = std::pair<const TYPE*, int>;
struct DECLARED_KEY_HASH {
  size_t operator()(const DECLARED_KEY& key) const {
    return std::hash<const TYPE*>()(key.first) ^ (static_cast<size_t>(key.second) << 1);
  }
};
using DECLARED_KEYS = std::unordered_set<DECLARED_KEY, DECLARED_KEY_HASH>;

// The state of one generated file. The counters make temporary, label and dummy-member
// numbers unique within the file, not per function.
struct EMIT_CONTEXT {
  TYPE_KEY_SET declared_types;  // ordered for the type-information file
  // The same keys, looked up at every use of a type: the ordered set compares names at
  // each step, which in a module of many types cost more than the declarations.
  DECLARED_KEYS declared_type_keys;
  DECLARED_KEYS declared_pairs;  // pair structures written, possibly ahead of their type
  // Data structures being written, the outermost first held by value inside the next, and
  // the reference field types whose structures wait until the outermost one is complete.
  int open_structures = 0;
  std::vector<TYPE_REF> waiting_structures;
  std::set<const METHOD*> declared_functions;
  std::set<const METHOD*> declared_borrowing_entries;  // codegen = fast (borrowing_entry.h)
  const MODULE* module = nullptr;                      // the module this file defines
  int next_temporary = 0;
  int next_label = 0;
  int next_dummy = 0;
};

std::string temporary_name(int number);

// The settings a file is written with when none are given: a hand-built model's.
const TARGET_SETTINGS& default_target_settings();

class C_GENERATOR {
 public:
  // Without `releases`, every call is taken to release a count; without `effects`, the
  // file keeps an effect analysis of its own.
  C_GENERATOR(COMPILER_CONTEXT& compiler, std::ostream& out, EMIT_CONTEXT& emit,
              const TARGET_SETTINGS& target = default_target_settings(),
              RELEASE_ANALYSIS* releases = nullptr, EFFECT_ANALYSIS* effects = nullptr)
      : compiler(compiler),
        out(out),
        emit(emit),
        target(target),
        releases(releases),
        effects(effects ? effects : &own_effects) {}

  COMPILER_CONTEXT& compiler;
  std::ostream& out;
  EMIT_CONTEXT& emit;
  const TARGET_SETTINGS& target;  // the run's settings, resolved before any file is written
  RELEASE_ANALYSIS* releases;     // the run's release analysis
  EFFECT_ANALYSIS* effects;       // the run's effect analysis (evaluation_order.h)
  std::string indent;             // a run of tabs, one per level up to MAX_INDENT_LEVELS
  // Set when the file carries #line directives; every line is written through it.
  LINE_DIRECTIVES* line_directives = nullptr;

  void line(std::string_view text) { write_line(indent, text); }
  void column0(std::string_view text) { write_line("", text); }
  void more() {
    if (++depth <= MAX_INDENT_LEVELS) indent += '\t';
  }
  void less() {
    if (depth == 0) return;
    if (depth-- <= MAX_INDENT_LEVELS) indent.pop_back();
  }

  // Structures, pair and table declaration of a struct or reference type, once per file.
  void declare_type(const TYPE_REF& type);
  // The prototype of a method followed by ";", once per file.
  void declare_function(const METHOD* method);
  // The prototype without terminator; declares the parameter and result types first.
  // `name` replaces the method's C name when given, `this_name` the name of `this`.
  std::string prototype(const METHOD* method, const std::string& name = "",
                        const std::string& this_name = "__kesl_this");
  std::string parameter_name(const METHOD* method, size_t position) const;

 private:
  void write_line(std::string_view indentation, std::string_view text);
  // Lines nested deeper than this stay at its indentation: a tab per level would make the
  // file grow with the square of the nesting depth. The programs people write stay far
  // below it, so their C is indented level by level.
  static constexpr int MAX_INDENT_LEVELS = 100;
  int depth = 0;                // levels opened by more() and not yet closed
  EFFECT_ANALYSIS own_effects;  // `effects` when the caller gave none

  void declare_pair(const TYPE_REF& key);
  void write_data_structure(const TYPE_REF& key);
};

// THIS of member functions: "__kesl_this->" for a struct owner, "__kesl_this->ptr->"
// for an auto or event owner.
std::string this_prefix(const TYPE* owner);
