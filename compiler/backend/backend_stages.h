// The back end as the compile driver runs it (stage D): the C-target settings, one C file
// per module, the type-information file and the native build. Each returns false on
// failure; `file` receives the path that could not be written.
#pragma once

#include <string>

#include "backend/build_script.h"
#include "backend/target_settings.h"

struct COMPILER_CONTEXT;
struct MODULE;

bool write_module(COMPILER_CONTEXT& context, MODULE& module, std::string* file);
bool write_type_info(COMPILER_CONTEXT& context, std::string* file);

// The C file of a module: temporary directory, module name, ".c".
std::string module_file_path(const COMPILER_CONTEXT& context, const MODULE& module);
