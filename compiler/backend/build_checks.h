// The checks around the native build's run. Before anything is written: the program and
// the script replace no file they must not (a module's source, a file of the build).
// After the script: it made the program, since its status alone does not show that.
#pragma once

#include <sys/types.h>

#include <string>

#include "backend/backend_state.h"
#include "backend/build_script.h"

struct COMPILER_CONTEXT;
struct MODULE;

// The module whose source file the program would replace (a program named after its
// source, built into the source's folder), or null.
const MODULE* source_under_program(const COMPILER_CONTEXT& context, const std::string& program);

// An ERROR line when the script or the program would overwrite another file of the build
// (the script, the build file, the lock, a C file, an object), else empty.
std::string build_file_clash(const BACKEND_STATE& state, const BUILD_SCRIPT& script);

// What shows that a file was written or replaced: any write moves its change time, and a
// replacement is another file. Equal stamps taken before and after a command mean the
// command left the file alone (clocks and timestamp granularity play no part).
struct FILE_STAMP {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  long long modified = 0, changed = 0;
  bool operator==(const FILE_STAMP&) const = default;
};

// The stamp of the file at `path`; `exists` false when there is none.
FILE_STAMP stamp_of(const std::string& path);

// Empty when the script's program is there and current after the script ran (`before`
// is its stamp from just before), else what is wrong with it.
std::string program_problem(const BACKEND_STATE& state, const BUILD_SCRIPT& script,
                            const FILE_STAMP& before);
