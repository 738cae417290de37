#include "backend/build_checks.h"

#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "backend/target_settings.h"
#include "semantic/compiler_context.h"

namespace {

// The files of the build in the temp folder besides its script: the lock, the build
// file and Ninja's logs, and each unit's C file, object and dependency lists.
std::vector<std::string> build_files(const BACKEND_STATE& state, const BUILD_SCRIPT& script) {
  const std::string& temp = state.target.temp_dir;
  std::vector<std::string> files = {path_join(temp, ".kesl-lock")};
  if (!script.ninja_path.empty()) {
    files.insert(files.end(), {script.ninja_path, path_join(temp, ".ninja_log"),
                               path_join(temp, ".ninja_deps")});
  }
  std::vector<std::string> units = state.generated_modules;
  units.push_back("_typeinfo");
  for (const std::string& unit : units)
    for (const char* suffix : {".c", ".o", ".o.d", ".o.d.gcc"})
      files.push_back(path_join(temp, unit + suffix));
  return files;
}

// The first of `files` that is `path`, or empty. Paths are compared once made absolute
// and normal (symbolic links of the folders resolved), so "tmp" and "./tmp/../tmp" meet.
// Only a file of the same name is resolved: a project of 20,000 modules lists 80,000.
std::string same_file(const std::string& path, const std::vector<std::string>& files) {
  auto normal = [](const std::string& name) {
    std::error_code ignored;
    return std::filesystem::weakly_canonical(std::filesystem::absolute(name, ignored), ignored)
        .lexically_normal();
  };
  std::filesystem::path wanted = normal(path);
  for (const std::string& file : files) {
    std::filesystem::path name = std::filesystem::path(file).lexically_normal().filename();
    if (!name.empty() && name != wanted.filename()) continue;
    if (normal(file) == wanted) return file;
  }
  return "";
}

// A file's modification time in nanoseconds; -1 when it does not exist.
long long modified_at(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return -1;
  return static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
}

}  // namespace

// The module whose source file the program would replace (a program named after its
// source, built into the source's folder), or null. Both must exist to be one file, and
// the source was read, so a program not yet built cannot clash.
const MODULE* source_under_program(const COMPILER_CONTEXT& context, const std::string& program) {
  std::error_code ignored;
  for (const auto& [name, module] : context.modules)
    if (std::filesystem::equivalent(program, module->source_path, ignored)) return module.get();
  return nullptr;
}

// An ERROR line when the script or the program would overwrite another file of the build,
// else empty. With the output folder in the temp folder a program named build.sh or
// build.ninja would be linked over the script or the build file as they run (and the next
// run would take kesl's rewritten text for the program); a script or a program named
// after a C file or an object would overwrite it, one named .kesl-lock would replace the
// lock file, whose lock would then exclude no other run.
std::string build_file_clash(const BACKEND_STATE& state, const BUILD_SCRIPT& script) {
  std::vector<std::string> files = build_files(state, script);
  std::string under_script = same_file(script.path, files);
  if (!under_script.empty())
    return "ERROR: The batch file \"" + script.path + "\" would overwrite \"" + under_script +
           "\", another file of the build";
  if (script.program.empty()) return "";
  files.push_back(script.path);
  std::string under_program = same_file(script.program, files);
  if (!under_program.empty())
    return "ERROR: The program \"" + script.program + "\" would overwrite \"" + under_program +
           "\", a file of the build";
  return "";
}

FILE_STAMP stamp_of(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return {};
  auto nanoseconds = [](const timespec& t) {
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
  };
  return {true, info.st_dev, info.st_ino, nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
}

// The build's commands are shell text the project may change (`options_add` can end a
// command early), so a zero status alone does not show that the program was made: it
// must exist and be current. A program the script wrote (its stamp differs from
// `before`, taken just before the script ran) is current; a script that links on every
// run must have written it. A Ninja build links only when something changed, so a
// program it left alone must be no older than anything the build reads that kesl wrote
// or was given (the C files, the build file, the library files). (A library dated in the
// future is newer than any link: Ninja relinks on every run, and that program counts as
// written.) Without a preset kesl knows no program to check (see BUILD_SCRIPT::program).
// Empty when the program is current, else why not.
std::string program_problem(const BACKEND_STATE& state, const BUILD_SCRIPT& script,
                            const FILE_STAMP& before) {
  const std::string& program = script.program;
  if (program.empty()) return "";
  long long built = modified_at(program);
  if (built < 0) return "the build did not make '" + program + "'";
  if (stamp_of(program) != before) return "";
  if (script.links_every_run) return "the build left '" + program + "' as an earlier build made it";
  std::error_code ignored;
  std::vector<std::string> inputs = {script.ninja_path,
                                     path_join(state.target.temp_dir, "_typeinfo.c")};
  for (const std::string& stem : state.generated_modules)
    inputs.push_back(path_join(state.target.temp_dir, stem + ".c"));
  for (const std::string& lib : state.target.build.libraries)
    if (std::filesystem::is_regular_file(lib, ignored)) inputs.push_back(lib);
  for (const std::string& input : inputs)
    if (modified_at(input) > built)
      return "the build left '" + program + "' older than '" + input + "'";
  return "";
}
