#include "driver/compile_driver.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "backend/backend_state.h"
#include "backend/regeneration_cache.h"
#include "driver/input_file.h"
#include "semantic/compiler_context.h"

namespace {

// Counters of one run: errors are the sum of every stage's count plus the failures the
// driver counts itself; successes are the modules whose C file was written.
struct RUN_COUNTS {
  int errors = 0;
  int successes = 0;
};

void report_without_line(COMPILER_CONTEXT& context, int index, const std::string& name) {
  context.diagnostics.set("name", name);
  context.diagnostics.report(index, -1);
}

// Standard output keeps its one line for a module that cannot be opened; standard error
// says which path was tried (as given: relative paths are taken from the working
// directory) and why it failed.
void report_path_tried(const std::string& name, const std::string& path, int cause) {
  std::cerr << "kesl: cannot open module '" << name << "' at '" << path << "'";
  if (cause != 0) std::cerr << ": " << std::strerror(cause);
  std::cerr << std::endl;
}

// Stage A for one module: open, parse, declare types.
void parse_and_declare(COMPILER_CONTEXT& context, const COMPILE_STAGES& stages,
                       const std::string& name, MODULE& module, RUN_COUNTS& counts) {
  std::unique_ptr<std::istream> supplied =
      stages.open_source ? stages.open_source(module) : nullptr;
  INPUT_FILE file;
  errno = 0;
  INPUT_OPEN opened =
      supplied ? INPUT_OPEN::OPENED : file.open(module.source_path, stages.read_source);
  if (opened != INPUT_OPEN::OPENED) {
    if (!stages.open_source) report_path_tried(name, module.source_path, errno);
    context.diagnostics.set("number", std::to_string(MAX_INPUT_MEGABYTES));
    report_without_line(context,
                        opened == INPUT_OPEN::TOO_LARGE ? DIAG_FILE_TOO_LARGE : DIAG_KSL1009,
                        module.source_path);
    ++counts.errors;
    return;
  }
  std::istream& source = supplied ? *supplied : file;
  if (stages.cache && !supplied)
    stages.cache->note_source(module, std::string_view(file.text().data(), file.text().size()));
  module.node_arena.release();
  context.out() << name << '\n';
  context.out().flush();
  if (!stages.parse_module) return;
  PARSE_RESULT parsed = stages.parse_module(context, module, source);
  if (parsed.failed) {
    counts.errors += parsed.syntax_errors;
    module.root = nullptr;
    module.node_arena.release();  // the tree of a failed parse must not be used
    return;
  }
  module.root = parsed.root;
  module.state = MODULE_PARSED;
  if (!stages.declare_types) return;
  int errors = stages.declare_types(context, module);
  if (errors)
    counts.errors += errors;
  else
    module.state = MODULE_DECLARED;
}

void declare_members(COMPILER_CONTEXT& context, const COMPILE_STAGES& stages, RUN_COUNTS& counts) {
  if (!stages.declare_members) return;
  for (auto& [name, module] : context.modules) {
    if (module->state != MODULE_DECLARED) continue;
    context.set_info(name);
    int errors = stages.declare_members(context, *module);
    if (errors)
      counts.errors += errors;
    else
      module->state = MODULE_CHECKED;
  }
}

// D1 and D2: the body pass, then value sizes for the modules whose bodies passed.
// Returns each module's body-pass count in map order.
std::vector<int> check_bodies_and_sizes(COMPILER_CONTEXT& context, const COMPILE_STAGES& stages,
                                        RUN_COUNTS& counts) {
  std::vector<int> body_errors(context.modules.size(), 0);
  size_t i = 0;
  for (auto& [name, module] : context.modules) {
    if (module->state == MODULE_CHECKED && stages.check_bodies) {
      context.set_info(name);
      body_errors[i] = stages.check_bodies(context, *module);
      counts.errors += body_errors[i];
    }
    ++i;
  }
  i = 0;
  for (auto& [name, module] : context.modules) {
    if (module->state == MODULE_CHECKED && body_errors[i] == 0 && stages.compute_value_sizes) {
      context.set_info(name);
      counts.errors += stages.compute_value_sizes(context, *module);
    }
    ++i;
  }
  return body_errors;
}

// D3: one C file per module, written only when the whole run is still clean.
void write_modules(COMPILER_CONTEXT& context, const COMPILE_STAGES& stages,
                   const std::vector<int>& body_errors, RUN_COUNTS& counts) {
  if (counts.errors != 0 || !stages.write_module) return;
  size_t i = 0;
  for (auto& [name, module] : context.modules) {
    if (module->state == MODULE_CHECKED && body_errors[i] == 0) {
      context.set_info(name);
      std::string file;
      if (stages.write_module(context, *module, &file)) {
        ++counts.successes;
        module->state = MODULE_GENERATED;
      } else {
        report_without_line(context, DIAG_KSL1010, file);
        ++counts.errors;
      }
    }
    ++i;
  }
}

// What a stage prints while it runs, kept instead of printed.
class CAPTURED_OUTPUT {
 public:
  explicit CAPTURED_OUTPUT(COMPILER_CONTEXT& context)
      : context_(context), previous_(&context.out()) {
    context.diagnostics.set_stream(&text_);
  }
  ~CAPTURED_OUTPUT() { context_.diagnostics.set_stream(previous_); }
  std::string text() const { return text_.str(); }

 private:
  COMPILER_CONTEXT& context_;
  std::ostream* previous_;
  std::ostringstream text_;
};

// One module's share of a cached run: what its body pass and value sizes printed (now or
// in the run the cache is from) and its body-pass error count.
struct MODULE_RUN {
  MODULE* module = nullptr;
  std::string body_output, sizes_output;
  int body_errors = 0;
};

void check_module_bodies(COMPILER_CONTEXT& context, const COMPILE_STAGES& stages, MODULE_RUN& run,
                         RUN_COUNTS& counts) {
  if (!stages.check_bodies) return;
  context.set_info(run.module->display_name);
  CAPTURED_OUTPUT output(context);
  run.body_errors = stages.check_bodies(context, *run.module);
  counts.errors += run.body_errors;
  run.body_output = output.text();
}

// The body pass and value sizes of a run with the cache: reused modules are not checked
// and print what they printed last time; the others are checked as usual. The texts are
// printed once every module that must be checked has been, in the order of a run
// without the cache: every body pass, then every value-size pass.
std::vector<MODULE_RUN> check_with_cache(COMPILER_CONTEXT& context, const COMPILE_STAGES& stages,
                                         RUN_COUNTS& counts) {
  REGENERATION_CACHE& cache = *stages.cache;
  if (counts.errors == 0) cache.begin(context);
  std::vector<MODULE_RUN> runs;
  for (auto& [name, module] : context.modules) {
    MODULE_RUN& run = runs.emplace_back();
    run.module = module.get();
    if (module->state != MODULE_CHECKED) continue;
    if (cache.reused(*module))
      run.body_output = cache.body_output(*module);
    else
      check_module_bodies(context, stages, run, counts);
  }
  for (MODULE_RUN& run : runs) {
    if (run.module->state != MODULE_CHECKED || run.body_errors != 0) continue;
    if (cache.reused(*run.module)) {
      run.sizes_output = cache.sizes_output(*run.module);
    } else if (stages.compute_value_sizes) {
      context.set_info(run.module->display_name);
      CAPTURED_OUTPUT output(context);
      counts.errors += stages.compute_value_sizes(context, *run.module);
      run.sizes_output = output.text();
    }
  }
  // A module given up here was reused until now: its sizes stand (they follow from its
  // text and the declarations) and it printed nothing in the value-size pass.
  while (counts.errors == 0) {
    std::vector<MODULE*> given_up = cache.settle(context);
    if (given_up.empty()) break;
    for (MODULE_RUN& run : runs)
      for (MODULE* module : given_up)
        if (run.module == module) check_module_bodies(context, stages, run, counts);
  }
  for (const MODULE_RUN& run : runs) context.out() << run.body_output;
  for (const MODULE_RUN& run : runs) context.out() << run.sizes_output;
  return runs;
}

void write_with_cache(COMPILER_CONTEXT& context, const COMPILE_STAGES& stages,
                      std::vector<MODULE_RUN>& runs, RUN_COUNTS& counts) {
  if (counts.errors != 0 || !stages.write_module) return;
  REGENERATION_CACHE& cache = *stages.cache;
  for (MODULE_RUN& run : runs) {
    MODULE& module = *run.module;
    if (module.state != MODULE_CHECKED || run.body_errors != 0) continue;
    context.set_info(module.display_name);
    if (cache.reused(module)) {
      context.out() << cache.write_output(module);
      cache.reuse(context, module);
      ++counts.successes;
      module.state = MODULE_GENERATED;
      continue;
    }
    std::set<const METHOD*> asked;
    BACKEND_STATE& state = *context.backend;
    state.releases.asked = &asked;
    state.effects.asked = &asked;
    std::string file, written;
    bool wrote;
    {
      CAPTURED_OUTPUT output(context);
      wrote = stages.write_module(context, module, &file);
      written = output.text();
    }
    state.releases.asked = nullptr;
    state.effects.asked = nullptr;
    context.out() << written;
    if (wrote) {
      ++counts.successes;
      module.state = MODULE_GENERATED;
      cache.record(context, module, std::move(run.body_output), std::move(run.sizes_output),
                   std::move(written), asked);
    } else {
      report_without_line(context, DIAG_KSL1010, file);
      ++counts.errors;
    }
  }
  if (std::getenv("KESL_CACHE_REPORT"))
    std::cerr << "kesl: " << cache.reused_count() << " of " << runs.size()
              << " modules reused from the regeneration cache" << std::endl;
}

void run_back_end(COMPILER_CONTEXT& context, const COMPILE_STAGES& stages, RUN_COUNTS& counts) {
  if (stages.load_target_settings && !stages.load_target_settings(context)) {
    ++counts.errors;  // it printed its own error line; nothing of the back end can run
    return;
  }
  if (stages.cache && context.backend) {
    std::vector<MODULE_RUN> runs = check_with_cache(context, stages, counts);
    write_with_cache(context, stages, runs, counts);
  } else {
    std::vector<int> body_errors = check_bodies_and_sizes(context, stages, counts);
    write_modules(context, stages, body_errors, counts);
  }
  // After an error nothing is written: the last good compile's files stay as they were.
  bool type_info_current = counts.errors == 0 && stages.cache && context.backend &&
                           stages.cache->type_info_current(context);
  if (counts.errors == 0 && stages.write_type_info && !type_info_current) {
    std::string file;
    if (!stages.write_type_info(context, &file)) {
      report_without_line(context, DIAG_KSL1010, file);
      ++counts.errors;
    }
  }
  if (counts.errors == 0 && stages.run_build && !stages.run_build(context)) counts.errors = 1;
  if (counts.errors == 0 && stages.cache && context.backend) stages.cache->save(context);
}

}  // namespace

int compile_project(COMPILER_CONTEXT& context, const COMPILE_STAGES& stages) {
  RUN_COUNTS counts;
  for (auto& [name, module] : context.modules) {
    context.set_info(name);
    parse_and_declare(context, stages, name, *module, counts);
  }
  declare_members(context, stages, counts);
  // Stage C keeps `info` of the last module: its diagnostics carry that module's name.
  if (counts.errors == 0 && stages.check_entry_point && stages.check_entry_point(context) != 0)
    counts.errors = 1;
  run_back_end(context, stages, counts);
  context.out() << "--------------------------\n"
                << counts.successes << " success, " << counts.errors << " errors" << std::endl;
  return counts.errors;
}
