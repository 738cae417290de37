// C-target settings: read from project/target_c once per run, before any C is made. The
// working directories are created only when the build writes its files (run_build).
#pragma once

#include <string>

struct COMPILER_CONTEXT;

bool load_target_settings(COMPILER_CONTEXT& context);

// Creates every directory along `path` ("a/b" creates "a", then "a/b"); existing
// directories and failures are ignored, as later file creation reports what matters.
void create_directories(const std::string& path);
