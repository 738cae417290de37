// Front-end throughput on generated projects of 10k, 100k and 1M lines: the scanner alone,
// then scan + parse + tree of every module, each run in a new process as a compile is.
// Prints lines per second and the cost per line relative to the smallest size, which
// stays near 1.0 when the cost grows linearly.
//
//   frontend_bench                       the benchmark
//   frontend_bench --write DIR LINES RUNTIME_DIR RUNTIME_LIBRARY
//                                        writes a generated project for a run of kesl
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "semantic/compiler_context.h"
#include "frontend/scanner.h"
#include "frontend/source_parser.h"
#include "semantic/name_pool.h"
#include "source_generator.h"

namespace {

constexpr int RUNS = 5;
const int SIZES[] = {10000, 100000, 1000000};

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

using PROJECT = std::vector<GENERATED_MODULE>;

// The streams are made before the clock starts: copying the text is not the front end's
// work.
std::vector<std::istringstream> open_streams(const PROJECT& project) {
  std::vector<std::istringstream> streams;
  streams.reserve(project.size());
  for (const GENERATED_MODULE& m : project) streams.emplace_back(m.text);
  return streams;
}

RUN_RESULT scan_run(const PROJECT& project) {
  std::vector<std::istringstream> streams = open_streams(project);
  RUN_RESULT result;
  long tokens = 0;
  auto start = std::chrono::steady_clock::now();
  for (std::istringstream& in : streams) {
    SCANNER scanner(SOURCE_SCANNER_TABLES, in);
    for (int kind; (kind = scanner.next_token()) != SCANNER::END_OF_INPUT;) {
      ++tokens;
      result.errors += kind == SCANNER::ERROR_TOKEN;
    }
  }
  result.seconds = seconds_since(start);
  if (tokens == 0) result.seconds = -1;
  return result;
}

// Every module parsed into its tree, in one compiler context as in a compile.
RUN_RESULT parse_run(const PROJECT& project) {
  std::vector<std::istringstream> streams = open_streams(project);
  std::vector<MODULE> modules(project.size());
  COMPILER_CONTEXT context;
  std::ostringstream messages;
  context.diagnostics.set_stream(&messages);
  RUN_RESULT result;
  auto start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < project.size(); ++i) {
    modules[i].display_name = project[i].name;
    context.set_info(modules[i].display_name);
    PARSE_RESULT parsed = parse_module(context, modules[i], streams[i]);
    modules[i].root = parsed.root;
    result.errors += parsed.syntax_errors + (parsed.failed ? 1 : 0);
  }
  result.seconds = seconds_since(start);
  result.names = context.name_pool.size();
  if (result.errors) std::fprintf(stderr, "%s", messages.str().c_str());
  return result;
}

int write_mode(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "use: frontend_bench --write DIR LINES RUNTIME_DIR RUNTIME_LIBRARY\n");
    return 2;
  }
  PROJECT project = generate_project(std::atoi(argv[3]));
  if (!write_project(argv[2], project, argv[4], argv[5])) {
    std::fprintf(stderr, "cannot write the project into %s\n", argv[2]);
    return 1;
  }
  std::printf("%d lines in %zu modules written to %s/generated.kslproj\n", count_lines(project),
              project.size(), argv[2]);
  return 0;
}

struct ROW {
  const char* what;
  TIMED_RUN run;
};
const ROW ROWS[] = {{"scan", scan_run}, {"scan + parse + tree", parse_run}};

}  // namespace

int main(int argc, char** argv) {
  int status = 0;
  std::vector<TIMED_RUN> runs;
  for (const ROW& row : ROWS) runs.push_back(row.run);
  if (serve_child_run(argc, argv, runs, &status)) return status;
  if (argc > 1 && std::string(argv[1]) == "--write") return write_mode(argc, argv);

  std::printf(
      "front-end benchmark: best of %d runs per size, each in a new process; modules "
      "of up to %d lines\n",
      RUNS, MODULE_LINES);
  for (size_t r = 0; r < std::size(ROWS); ++r) {
    double base = 0;
    for (size_t i = 0; i < std::size(SIZES); ++i) {
      RUN_RESULT result = best_of(RUNS, static_cast<int>(r), SIZES[i]);
      if (result.seconds < 0 || result.errors) {
        std::printf("%s failed on the generated project of %d lines\n", ROWS[r].what, SIZES[i]);
        return 1;
      }
      if (i == 0) base = result.seconds / SIZES[i];
      print_row(ROWS[r].what, SIZES[i], result, base);
    }
  }
  return 0;
}
