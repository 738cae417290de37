// The back end as the compile driver runs it (stage D): the C-target settings, one C file
// per module, the type-information file and the native build. The C files are made in
// memory; run_build writes them with the build script once every check has passed, so a
// compile that fails writes nothing. Each returns false on failure.
#pragma once

#include <string>

#include "backend/build_script.h"
#include "backend/target_settings.h"

struct COMPILER_CONTEXT;
struct MODULE;

// Resolves the settings into the context's back-end state and, once every setting is
// accepted, creates the temporary and output folders: a rejected project leaves none.
bool load_target_settings(COMPILER_CONTEXT& context);
bool write_module(COMPILER_CONTEXT& context, MODULE& module, std::string* file);
bool write_type_info(COMPILER_CONTEXT& context, std::string* file);

// Where a module's generated files go under the temporary directory, without extension:
// the module's name ("m/m0.kesl" writes temp/m/m0.kesl.c), except that nothing may land
// outside that directory and no two modules may share a file. A ".." component becomes
// "__kesl_up" and a leading "/" a first component "__kesl_root"; a component that already
// starts with that reserved "__kesl_" gets it once more, so every stem leads back to one
// name. A module named "_typeinfo" is "__kesl__typeinfo": _typeinfo.c is the type
// information's. A character that Ninja's dependency lists or its log cannot hold (a
// quote, | ; & * ? < > ^ ` \, a tab, other control characters) is written as %XX, and '%'
// as %25, so that the native build of such a module stays incremental.
std::string module_file_stem(const std::string& module_name);

// The C file of a module: temporary directory, module file stem, ".c".
std::string module_file_path(const COMPILER_CONTEXT& context, const MODULE& module);
