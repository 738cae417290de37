// Front-end throughput on generated modules of 10k, 100k and 1M lines: the scanner alone,
// then scan + parse + tree. Prints lines per second and the cost per line relative to the
// smallest size, which stays near 1.0 when the cost grows linearly.
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "driver/compiler_context.h"
#include "frontend/scanner.h"
#include "frontend/source_parser.h"
#include "source_generator.h"

namespace {

// Runs per size; the best run counts, so that a noisy neighbour does not decide the figure.
constexpr int RUNS = 3;
const int SIZES[] = {10000, 100000, 1000000};

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Seconds for one scan of `text`; *tokens receives the token count.
double time_scan(const std::string& text, long* tokens) {
  std::istringstream in(text);
  auto start = std::chrono::steady_clock::now();
  SCANNER scanner(SOURCE_SCANNER_TABLES, in);
  long count = 0;
  while (scanner.next_token() != SCANNER::END_OF_INPUT) ++count;
  double elapsed = seconds_since(start);
  *tokens = count;
  return elapsed;
}

// Seconds for one parse of `text` into a tree; *failed is set when the module did not parse.
double time_parse(const std::string& text, bool* failed) {
  COMPILER_CONTEXT context;
  std::ostringstream messages;
  context.diagnostics.set_stream(&messages);
  MODULE module;
  module.display_name = "bench";
  context.set_info(module.display_name);
  std::istringstream in(text);
  auto start = std::chrono::steady_clock::now();
  PARSE_RESULT result = parse_module(context, module, in);
  double elapsed = seconds_since(start);
  *failed = result.failed;
  if (result.failed) std::fprintf(stderr, "%s", messages.str().c_str());
  return elapsed;
}

template <class F>
double best_of(F run) {
  double best = run();
  for (int i = 1; i < RUNS; ++i) best = std::min(best, run());
  return best;
}

void print_row(const char* what, int lines, double seconds, double per_line_base) {
  double per_line = seconds / lines;
  std::printf("%-22s %9d lines %8.4f s %12.0f lines/s   cost per line x%.2f\n", what, lines,
              seconds, lines / seconds, per_line / per_line_base);
}

}  // namespace

int main() {
  std::vector<std::string> modules;
  for (int lines : SIZES) modules.push_back(generate_module(lines));
  std::printf("front-end benchmark: best of %d runs per size\n", RUNS);

  double scan_base = 0;
  for (size_t i = 0; i < modules.size(); ++i) {
    long tokens = 0;
    double s = best_of([&] { return time_scan(modules[i], &tokens); });
    if (i == 0) scan_base = s / SIZES[0];
    print_row("scan", SIZES[i], s, scan_base);
  }

  double parse_base = 0;
  for (size_t i = 0; i < modules.size(); ++i) {
    bool failed = false;
    double s = best_of([&] { return time_parse(modules[i], &failed); });
    if (failed) {
      std::printf("the generated module did not parse\n");
      return 1;
    }
    if (i == 0) parse_base = s / SIZES[0];
    print_row("scan + parse + tree", SIZES[i], s, parse_base);
  }
  return 0;
}
