// C-target settings: read from project/target_c once per run, before any C is written;
// the working directories are created here.
#pragma once

#include <string>

struct COMPILER_CONTEXT;

bool load_target_settings(COMPILER_CONTEXT& context);

// Creates every directory along `path` ("a/b" creates "a", then "a/b"; a backslash is a
// character of a name on this host, not a separator); existing
// directories and failures are ignored, as later file creation reports what matters.
void create_directories(const std::string& path);
