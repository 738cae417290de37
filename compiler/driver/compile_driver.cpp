#include "driver/compile_driver.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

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

// Past the body pass and value sizes nothing reads a syntax tree: the writers read the
// model, where a method's `body` is only the mark of having one. The trees take about a
// third of a checked project's memory, so writing goes on without them.
void release_trees(COMPILER_CONTEXT& context) {
  for (auto& [name, module] : context.modules) {
    module->root = nullptr;
    module->node_arena.release();
  }
}

// D3: one C file per module, written only when the whole run is still clean.
void write_modules(COMPILER_CONTEXT& context, const COMPILE_STAGES& stages,
                   const std::vector<int>& body_errors, RUN_COUNTS& counts) {
  if (counts.errors != 0 || !stages.write_module) return;
  release_trees(context);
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

void run_back_end(COMPILER_CONTEXT& context, const COMPILE_STAGES& stages, RUN_COUNTS& counts) {
  if (stages.load_target_settings && !stages.load_target_settings(context)) {
    ++counts.errors;  // it printed its own error line; nothing of the back end can run
    return;
  }
  std::vector<int> body_errors = check_bodies_and_sizes(context, stages, counts);
  write_modules(context, stages, body_errors, counts);
  // After an error nothing is written: the last good compile's files stay as they were.
  if (counts.errors == 0 && stages.write_type_info) {
    std::string file;
    if (!stages.write_type_info(context, &file)) {
      report_without_line(context, DIAG_KSL1010, file);
      ++counts.errors;
    }
  }
  if (counts.errors == 0 && stages.run_build && !stages.run_build(context)) counts.errors = 1;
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
