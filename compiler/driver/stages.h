// The compile pipeline's stages as the driver sees them. Each subsystem implements its
// stage under these signatures; the driver runs them in order and sums their error
// counts. A null entry is a stage that is not part of this build: the driver skips it.
#pragma once

#include <functional>
#include <istream>
#include <memory>
#include <string>

#include "driver/input_file.h"
#include "frontend/source_parser.h"

struct COMPILER_CONTEXT;
struct MODULE;
class REGENERATION_CACHE;

struct COMPILE_STAGES {
  // Stage A: parse one module (the driver stores the tree in module.root), then declare
  // its types.
  PARSE_RESULT (*parse_module)(COMPILER_CONTEXT&, MODULE&, std::istream&) = nullptr;
  int (*declare_types)(COMPILER_CONTEXT&, MODULE&) = nullptr;
  // Stage B: global functions and all members.
  int (*declare_members)(COMPILER_CONTEXT&, MODULE&) = nullptr;
  // Stage C: main(string[]) returning int.
  int (*check_entry_point)(COMPILER_CONTEXT&) = nullptr;
  // Stage D: C-target settings (prints its own error line), body pass, value sizes,
  // module C files, type-information file, build batch.
  bool (*load_target_settings)(COMPILER_CONTEXT&) = nullptr;
  int (*check_bodies)(COMPILER_CONTEXT&, MODULE&) = nullptr;
  int (*compute_value_sizes)(COMPILER_CONTEXT&, MODULE&) = nullptr;
  // false on failure, with the file that could not be written in *file.
  bool (*write_module)(COMPILER_CONTEXT&, MODULE&, std::string* file) = nullptr;
  bool (*write_type_info)(COMPILER_CONTEXT&, std::string* file) = nullptr;
  bool (*run_build)(COMPILER_CONTEXT&) = nullptr;  // false when the build failed

  // Where a module's source comes from when it is not the file at its source path (an
  // editor's unsaved buffer); returns null to open the file as usual.
  std::function<std::unique_ptr<std::istream>(const MODULE&)> open_source;
  // How source files are read; empty for the system's read.
  READ_FUNCTION read_source;
  // What the last good compile made of each module (backend/regeneration_cache.h), for
  // reusing the modules nothing of which changed; null to check and write every module.
  REGENERATION_CACHE* cache = nullptr;
};

// Loads the project file into context.settings_root and fills the module map. Messages
// go to the context's output stream.
bool load_project(COMPILER_CONTEXT& context, std::istream& in);

// Runs the stages over the loaded project and prints the report; returns the error count.
int compile_project(COMPILER_CONTEXT& context, const COMPILE_STAGES& stages);
