// The back end's state for one compiler run: the C-target settings read before any C is
// written, the modules whose C file was made (in writing order, for the build), the C
// files themselves until the build writes them, and the reference types the module
// files declared (for the type-information file).
#pragma once

#include <set>
#include <string>
#include <vector>

#include "backend/evaluation_order.h"
#include "backend/generated_file.h"
#include "backend/release_analysis.h"
#include "backend/target_settings.h"
#include "semantic/compiler_context.h"
#include "semantic/model.h"

// Orders declared types by rank first, then by TYPE in a stable order: by name, which is
// unique in a project that compiled, then by address as a last resort for broken input.
struct TYPE_KEY_LESS {
  bool operator()(const TYPE_REF& a, const TYPE_REF& b) const;
};
using TYPE_KEY_SET = std::set<TYPE_REF, TYPE_KEY_LESS>;

struct BACKEND_STATE {
  TARGET_SETTINGS target;
  bool target_loaded = false;
  std::vector<std::string> generated_modules;  // module_file_stem of each, in writing order
  // The C files of this run, held until the whole compile has succeeded (see run_build).
  std::vector<GENERATED_FILE> pending_files;
  // Where the module files' texts wait (null: they are held in pending_files).
  std::unique_ptr<TEXT_SPILL> spill;
  TYPE_KEY_SET type_info;
  // The reference types the last module file declared (its share of type_info).
  TYPE_KEY_SET last_module_types;
  // Which methods can release a count: asked by counted receivers and the fast code.
  RELEASE_ANALYSIS releases;
  // What calls of each method can do: asked for the order of evaluation.
  EFFECT_ANALYSIS effects;
};

// A new, empty state that the context may own.
BACKEND_STATE_PTR make_backend_state();

// Joins a directory and a file name with this host's separator.
std::string path_join(const std::string& directory, const std::string& name);
