// kesl PROJECT.kslproj: loads the project file and compiles every module it names.
// kesl --help and kesl --version print their texts and exit 0.
//
// Exit status: 0 for a clean compile, 1 when the report counts any error (a failed
// compile must never look like success to make or a script), -1 for a wrong command
// line and for a project file that cannot be opened (missing, not a regular file, too large)
// or loaded.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <iostream>
#include <string>

#include "backend/backend_stages.h"
#include "backend/regeneration_cache.h"
#include "driver/command_line.h"
#include "driver/compile_driver.h"
#include "driver/input_file.h"
#include "driver/project_file.h"
#include "semantic/compiler_context.h"
#include "driver/large_stack.h"
#include "driver/stages.h"
#include "frontend/source_parser.h"
#include "semantic/statements.h"
#include "semantic/declarations.h"

namespace {

constexpr int EXIT_CLEAN = 0;
constexpr int EXIT_COMPILE_ERRORS = 1;
constexpr int EXIT_NOT_STARTED = -1;

// The stages that exist in this build; the driver skips the empty entries.
COMPILE_STAGES available_stages() {
  COMPILE_STAGES stages;
  stages.parse_module = parse_module;
  stages.declare_types = declare_types;
  stages.declare_members = declare_members;
  stages.check_entry_point = check_entry_point;
  stages.compute_value_sizes = compute_value_sizes;
  stages.load_target_settings = load_target_settings;
  stages.check_bodies = check_bodies;
  stages.write_module = write_module;
  stages.write_type_info = write_type_info;
  stages.run_build = run_build;
  return stages;
}

// The report reached standard output, or kesl says on standard error that it did not: a
// compile whose report was lost must not look clean. The stream keeps only a failure
// flag, so the cause comes from one more write (a line end after the broken report).
int checked_exit(int status) {
  std::cout.flush();
  if (std::cout) return status;
  std::cout.clear();
  std::clearerr(stdout);
  errno = 0;
  bool written = std::fputc('\n', stdout) != EOF && std::fflush(stdout) == 0;
  int cause = written || errno == 0 ? EIO : errno;
  std::cerr << "kesl: cannot write the report to standard output: " << std::strerror(cause)
            << std::endl;
  return status == EXIT_CLEAN ? EXIT_COMPILE_ERRORS : status;
}

// What decides every module's C besides the sources: this program, the project file's
// bytes (every setting and the list of modules) and the folder the paths are taken from.
CONTENT_DIGEST run_identity(const std::string& project_path) {
  DIGEST_BUILDER identity;
  identity.add_digest(program_digest());
  std::ifstream file(project_path, std::ios::binary);
  identity.add(
      std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()));
  std::error_code ignored;
  identity.add(std::filesystem::current_path(ignored).string());
  identity.add(project_path);
  return identity.result();
}

}  // namespace

int main(int argc, char** argv) {
  // A write past the file size limit then fails with EFBIG and is reported like any
  // other failed write, instead of ending kesl by the signal in the middle of a file.
  std::signal(SIGXFSZ, SIG_IGN);
  if (argc != 2) {
    std::cout << "ERROR: please specify project name\n"
              << "USE:   kesl.exe my_project.kslproj" << std::endl;
    return EXIT_NOT_STARTED;
  }
  const std::string project_path = argv[1];
  if (print_information(project_path, std::cout)) return EXIT_CLEAN;
  INPUT_FILE project;
  if (!open_project_file(project_path, project, std::cout)) return EXIT_NOT_STARTED;
  COMPILER_CONTEXT context;
  if (!load_project(context, project)) {
    std::cout << "ERROR: failed to load project \"" << project_path << "\"" << std::endl;
    return EXIT_NOT_STARTED;
  }
  REGENERATION_CACHE cache(run_identity(project_path));
  COMPILE_STAGES stages = available_stages();
  stages.cache = &cache;
  int errors = run_with_large_stack([&] { return compile_project(context, stages); });
  return checked_exit(errors == 0 ? EXIT_CLEAN : EXIT_COMPILE_ERRORS);
}
