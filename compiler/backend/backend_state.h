// The back end's state for one compiler run: the C-target settings read before any C is
// written, the modules whose C file was written (in writing order, for the build), and
// the reference types the module files declared (for the type-information file).
#pragma once

#include <set>
#include <string>
#include <vector>

#include "backend/borrowed_locals.h"
#include "backend/evaluation_order.h"
#include "semantic/compiler_context.h"
#include "semantic/model.h"

struct PROJECT_SETTINGS;

// Orders declared types by rank first, then by TYPE in a stable order: by name, which is
// unique in a project that compiled, then by address as a last resort for broken input.
struct TYPE_KEY_LESS {
  bool operator()(const TYPE_REF& a, const TYPE_REF& b) const;
};
using TYPE_KEY_SET = std::set<TYPE_REF, TYPE_KEY_LESS>;

struct TARGET_SETTINGS {
  const PROJECT_SETTINGS* section = nullptr;  // project/target_c
  std::string program_name;
  std::string temp_dir = "tmp";
  std::string output_dir = "out";
  std::string runtime_dir;  // holds kesl_runtime.h
  // The module C files carry #line directives naming the .kesl sources, so that the C
  // compiler, the runtime's reports and debuggers speak of kesl lines.
  bool line_directives = false;
  bool text_as_units = false;  // the compiler's wchar_t is not UTF-16: literals become units
  // `codegen = fast;`: reference locals that need no count of their own go without
  // (backend/borrowed_locals.h). The default writes every count.
  bool fast_code = false;
};

struct BACKEND_STATE {
  TARGET_SETTINGS target;
  bool target_loaded = false;
  std::vector<std::string> generated_modules;  // module_file_stem of each, in writing order
  TYPE_KEY_SET type_info;
  RELEASE_ANALYSIS releases;  // codegen = fast: which methods can release a count
  EFFECT_ANALYSIS effects;    // which methods only compute (backend/evaluation_order.h)
};

// A new, empty state that the context may own.
BACKEND_STATE_PTR make_backend_state();

// Joins a directory and a file name with this host's separator.
std::string path_join(const std::string& directory, const std::string& name);
