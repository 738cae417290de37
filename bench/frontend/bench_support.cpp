/*
 * Runs one timed benchmark per child process and carries its result back over a pipe. best_of
 * starts the children through run_child, each child enters serve_child_run, and print_result_line
 * writes the single line that run_child scans, so writer and reader must change together. A
 * failure travels as negative seconds. The rest prints table rows and writes a generated project
 * to disk.
 */
#include "bench_support.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr const char* CHILD_FLAG = "--run";

std::string this_program() {
  char path[PATH_MAX];
  // Resolved in the parent, because inside the shell that popen starts this link would name the
  // shell. readlink adds no terminator, so the returned length bounds the string.
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return std::string();
  return std::string(path, static_cast<size_t>(n));
}

// The child's one line of output; the parent reads it back with the same layout.
void print_result_line(const RUN_RESULT& r) {
  std::printf("RESULT %.9f %d %d", r.seconds, r.names, r.errors);
  for (double s : r.stage_seconds) std::printf(" %.9f", s);
  std::printf("\n");
}

RUN_RESULT run_child(const std::string& program, int row, int lines) {
  RUN_RESULT result;
  std::string command =
      "'" + program + "' " + CHILD_FLAG + " " + std::to_string(row) + " " + std::to_string(lines);
  FILE* child = popen(command.c_str(), "r");
  if (!child) return result;
  RUN_RESULT read;
  int fields = std::fscanf(child, "RESULT %lf %d %d", &read.seconds, &read.names, &read.errors);
  for (double& s : read.stage_seconds) fields += std::fscanf(child, " %lf", &s);
  int status = pclose(child);
  // A scan that fails adds -1 or 0, so only a complete line of 3 + 8 fields reaches 11. Otherwise
  // the default result with negative seconds is returned.
  if (fields == 3 + RUN_RESULT::STAGES_MAX && status == 0) result = read;
  return result;
}

}  // namespace

bool serve_child_run(int argc, char** argv, const std::vector<TIMED_RUN>& runs, int* status) {
  if (argc != 4 || std::string(argv[1]) != CHILD_FLAG) return false;
  // A negative row turns into a huge size_t and is refused by the range check below.
  size_t row = static_cast<size_t>(std::atoi(argv[2]));
  if (row >= runs.size()) {
    *status = 2;
    return true;
  }
  std::vector<GENERATED_MODULE> project = generate_project(std::atoi(argv[3]));
  RUN_RESULT result = runs[row](project);
  print_result_line(result);
  *status = result.seconds < 0 ? 1 : 0;
  return true;
}

RUN_RESULT best_of(int count, int row, int lines) {
  const std::string program = this_program();
  RUN_RESULT best = run_child(program, row, lines);
  // The first failed run ends the series, and its negative seconds are returned instead of an
  // earlier good time.
  for (int i = 1; i < count && best.seconds >= 0; ++i) {
    RUN_RESULT next = run_child(program, row, lines);
    if (next.seconds < 0) return next;
    if (next.seconds < best.seconds) best = next;
  }
  return best;
}

void print_row(const char* what, int lines, const RUN_RESULT& result,
               double base_seconds_per_line) {
  double per_line = result.seconds / lines;
  std::printf("%-22s %8d lines %8.4f s %10.0f lines/s   cost per line x%.2f   names %d\n", what,
              lines, result.seconds, lines / result.seconds, per_line / base_seconds_per_line,
              result.names);
  std::fflush(stdout);
}

int count_lines(const std::vector<GENERATED_MODULE>& project) {
  int lines = 0;
  for (const GENERATED_MODULE& m : project) lines += m.lines;
  return lines;
}

bool write_project(const std::string& directory, const std::vector<GENERATED_MODULE>& modules,
                   const std::string& runtime_dir, const std::string& runtime_library) {
  std::error_code error;
  // An existing directory is no error here, and its files of the same names are overwritten.
  std::filesystem::create_directories(directory, error);
  if (error) return false;
  std::ofstream project(directory + "/generated.kslproj");
  project << "project {\n  name = generated;\n";
  for (const GENERATED_MODULE& m : modules) {
    std::ofstream source(directory + "/" + m.name, std::ios::binary);
    source << m.text;
    if (!source) return false;
    project << "  module = \"" << m.name << "\";\n";
  }
  project << "  target_c {\n    kesl_runtime = \"" << runtime_dir << "\";\n"
          << "    compiler = gcc;\n    subsystem = console;\n"
          << "    lib = \"" << runtime_library << "\";\n  }\n}\n";
  return static_cast<bool>(project);
}
