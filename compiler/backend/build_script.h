// The native build: a script in the temporary directory, run through `system`. The
// Windows batch for the Visual Studio presets (and the POSIX script without a preset)
// compiles every generated C file in one command and links the program; the gcc
// preset's POSIX script runs Ninja on build.ninja beside it, which compiles only the C
// files that changed, in parallel, and relinks.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "backend/backend_state.h"

struct COMPILER_CONTEXT;

enum SCRIPT_FORM : int { SCRIPT_WINDOWS_BATCH, SCRIPT_POSIX_SH };

struct BUILD_SCRIPT {
  std::string path;        // temporary directory + batch name
  std::string text;        // every line with its line end
  std::string ninja_path;  // the gcc preset's build file; empty for the other forms
  std::string ninja_text;
  // The file the build makes: the Ninja build's link output (the emcc preset's page), or
  // the program the Visual Studio presets' link switches name. Empty without a preset,
  // whose command is the project's own text: it may make a program anywhere, or none.
  std::string program;
  // The script compiles and links everything on every run (the Visual Studio presets'
  // one command), so the run must write its program; a Ninja build links only when
  // something changed.
  bool links_every_run = false;
};

// Forms the script from the target settings and the generated modules. On a settings
// error prints its "ERROR: " line to `errors` and returns false.
bool make_build_script(const TARGET_SETTINGS& target, const std::vector<std::string>& modules,
                       SCRIPT_FORM form, BUILD_SCRIPT* script, std::ostream& errors);

// Checks the program's place and forms this host's script, then creates the temporary
// and output directories and writes the run's C files (BACKEND_STATE::pending_files)
// and the script, and runs it. False (after its error line) when the build failed; a
// check that fails leaves every folder and file as it was.
bool run_build(COMPILER_CONTEXT& context);
