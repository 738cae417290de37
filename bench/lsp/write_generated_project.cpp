// write_generated_project LINES DIRECTORY: writes the benchmarks' generated project of
// LINES lines, and a line at the end of its last module that fails the body pass, so that
// a compile checks everything and stops short of writing C.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench_support.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: write_generated_project LINES DIRECTORY\n");
    return 2;
  }
  std::vector<GENERATED_MODULE> project = generate_project(std::atoi(argv[1]));
  project.back().text += "int unchecked_edit() { return undeclared_name; }\n";
  if (!write_project(argv[2], project, "kesl_runtime", "libkesl_runtime.a")) return 1;
  std::printf("%s\n", project.back().name.c_str());
  return 0;
}
