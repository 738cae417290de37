// Throughput of the whole check on generated projects of 10k, 100k and 1M lines: every
// stage of a compile short of the C back end (parse and declaration pass 1 per module,
// pass 2, the entry point, the body pass with its intermediate code, value sizes), called
// through the stage functions the driver runs, each run in a new process as a compile
// is. Prints lines per second, the cost per line relative to the smallest size, and the
// seconds of each stage.
#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "semantic/compiler_context.h"
#include "frontend/source_parser.h"
#include "semantic/declarations.h"
#include "semantic/name_pool.h"
#include "semantic/statements.h"
#include "source_generator.h"

namespace {

constexpr int RUNS = 5;
const int SIZES[] = {10000, 100000, 1000000};

using PROJECT = std::vector<GENERATED_MODULE>;
using CLOCK = std::chrono::steady_clock;

enum STAGE { PARSE, DECLARE_TYPES, DECLARE_MEMBERS, BODIES, SIZES_STAGE, STAGE_COUNT };
const char* const STAGE_NAMES[STAGE_COUNT] = {"parse", "declare types", "declare members + entry",
                                              "bodies", "value sizes"};
static_assert(STAGE_COUNT <= RUN_RESULT::STAGES_MAX);

// Adds the seconds since `from` to the stage and returns now.
CLOCK::time_point lap(RUN_RESULT& result, STAGE stage, CLOCK::time_point from) {
  CLOCK::time_point now = CLOCK::now();
  result.stage_seconds[stage] += std::chrono::duration<double>(now - from).count();
  return now;
}

// The stages in the driver's order, with its rule that a module that failed a stage is
// skipped by the later ones.
RUN_RESULT check_run(const PROJECT& project) {
  std::vector<std::istringstream> streams;
  streams.reserve(project.size());
  for (const GENERATED_MODULE& m : project) streams.emplace_back(m.text);
  COMPILER_CONTEXT context;
  std::ostringstream messages;
  context.diagnostics.set_stream(&messages);
  // Generated names sort like generation order, so map order is stream order.
  for (const GENERATED_MODULE& m : project) {
    auto module = std::make_unique<MODULE>();
    module->display_name = m.name;
    module->source_path = m.name;
    context.modules.emplace(m.name, std::move(module));
  }
  RUN_RESULT result;
  int& errors = result.errors;

  const CLOCK::time_point start = CLOCK::now();
  CLOCK::time_point t = start;
  size_t i = 0;
  for (auto& [name, module] : context.modules) {
    context.set_info(name);
    PARSE_RESULT parsed = parse_module(context, *module, streams[i++]);
    module->root = parsed.root;
    t = lap(result, PARSE, t);
    if (parsed.failed) {
      errors += parsed.syntax_errors + 1;
      continue;
    }
    module->state = MODULE_PARSED;
    int e = declare_types(context, *module);
    t = lap(result, DECLARE_TYPES, t);
    errors += e;
    if (!e) module->state = MODULE_DECLARED;
  }
  for (auto& [name, module] : context.modules) {
    if (module->state != MODULE_DECLARED) continue;
    context.set_info(name);
    int e = declare_members(context, *module);
    errors += e;
    if (!e) module->state = MODULE_CHECKED;
  }
  if (errors == 0) errors += check_entry_point(context) != 0;
  t = lap(result, DECLARE_MEMBERS, t);
  std::vector<int> body_errors;
  for (auto& [name, module] : context.modules) {
    int e = 0;
    if (module->state == MODULE_CHECKED) {
      context.set_info(name);
      e = check_bodies(context, *module);
    }
    body_errors.push_back(e);
    errors += e;
  }
  t = lap(result, BODIES, t);
  i = 0;
  for (auto& [name, module] : context.modules) {
    if (module->state == MODULE_CHECKED && body_errors[i] == 0) {
      context.set_info(name);
      errors += compute_value_sizes(context, *module);
    }
    ++i;
  }
  t = lap(result, SIZES_STAGE, t);
  result.seconds = std::chrono::duration<double>(t - start).count();
  result.names = context.name_pool.size();
  if (errors) std::fprintf(stderr, "%.2000s", messages.str().c_str());
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  int status = 0;
  if (serve_child_run(argc, argv, {check_run}, &status)) return status;
  std::printf(
      "check benchmark (parse, declarations, entry point, bodies, value sizes): best "
      "of %d runs per size, each in a new process; modules of up to %d lines\n",
      RUNS, MODULE_LINES);
  double base = 0;
  for (size_t i = 0; i < std::size(SIZES); ++i) {
    RUN_RESULT result = best_of(RUNS, 0, SIZES[i]);
    if (result.seconds < 0 || result.errors) {
      std::printf("the check failed on the generated project of %d lines (%d errors)\n", SIZES[i],
                  result.errors);
      return 1;
    }
    if (i == 0) base = result.seconds / SIZES[i];
    print_row("whole check", SIZES[i], result, base);
    std::printf("   ");
    for (int s = 0; s < STAGE_COUNT; ++s)
      std::printf(" %s %.4f s%s", STAGE_NAMES[s], result.stage_seconds[s],
                  s + 1 < STAGE_COUNT ? "," : "\n");
  }
  return 0;
}
