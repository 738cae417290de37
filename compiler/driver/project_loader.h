// The project loader: a project file in, the settings tree and the module map out.
//
// load_project (declared in driver/stages.h) parses the whole file into PROJECT_SETTINGS
// nodes in the context's arena, stores the root as context.settings_root, then requires
// the section "project" and its property "name" and creates one MODULE per "module" entry
// of "project" (the first entry of a name wins; later ones are dropped silently). Every
// failure prints one line to the context's output stream and returns false: a syntax error
// as "Line N: Unexpected token \"text\"", a missing requirement as an "ERROR: " line.
#pragma once

#include <string>
#include <string_view>

#include "driver/stages.h"

// Where a module's source is opened: the path as the project file writes it, taken from
// the folder the compile runs in when it is relative. kesl runs in its working directory
// (run_folder empty: the path stays as written); the language server passes the folder it
// takes for that directory, so that both open the same files.
std::string module_source_path(const std::string& run_folder, const std::string& written);

// The value of a quoted project-file string: the quotes removed, and each backslash
// dropped while the character after it is kept as it is.
std::string project_string_value(std::string_view quoted);
