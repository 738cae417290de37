// The module writer keeps the prepared state of the lists it meets first and prepares the
// others again when it writes them (module_writer.h). Whatever it keeps, the C must be the
// same: every module of the run cases' programs and of the generated-C cases is written
// holding every list, holding none and holding a few, in the plain, fast and line-directive
// settings, and the texts compared.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "backend/backend_stages.h"
#include "backend/module_writer.h"
#include "driver/large_stack.h"
#include "driver/stages.h"
#include "frontend/source_parser.h"
#include "semantic/compiler_context.h"
#include "semantic/declarations.h"
#include "semantic/statements.h"

namespace {

namespace fs = std::filesystem;

const std::string RUNTIME_DIR = KESL_RUNTIME_DIR;

struct CASE {
  fs::path folder;
  std::vector<fs::path> sources;
  bool programs = true;              // run cases list the runtime's module, C cases do not
  std::vector<std::string> library;  // further runtime modules the case's project lists
};

std::vector<std::string> lines_of(const fs::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// The case folders under `parent` whose programs are complete in the folder.
std::vector<CASE> cases_under(const fs::path& parent, bool programs) {
  std::vector<CASE> cases;
  for (const fs::directory_entry& entry : fs::directory_iterator(parent)) {
    if (!entry.is_directory() || fs::exists(entry.path() / "prepare")) continue;
    CASE c{entry.path(), {}, programs, {}};
    for (const fs::directory_entry& file : fs::directory_iterator(entry.path()))
      if (file.path().extension() == ".kesl") c.sources.push_back(file.path());
    if (fs::exists(entry.path() / "library")) c.library = lines_of(entry.path() / "library");
    if (!c.sources.empty()) cases.push_back(std::move(c));
  }
  return cases;
}

std::string project_text(const CASE& c) {
  std::string text = "project { name = held; ";
  for (const fs::path& source : c.sources) text += "module = \"" + source.string() + "\"; ";
  if (c.programs)
    text += "module { name = \"kesl_runtime.kesl\"; source = \"" + RUNTIME_DIR +
            "/kesl_runtime.kesl\"; } ";
  for (const std::string& module : c.library)
    text +=
        "module { name = \"" + module + "\"; source = \"" + RUNTIME_DIR + "/" + module + "\"; } ";
  return text + "target_c { kesl_runtime = \"" + RUNTIME_DIR + "\"; exec = \"true\"; } }\n";
}

// Every stage up to the C files, which the test writes itself.
COMPILE_STAGES checking_and_settings() {
  COMPILE_STAGES stages;
  stages.parse_module = parse_module;
  stages.declare_types = declare_types;
  stages.declare_members = declare_members;
  stages.load_target_settings = load_target_settings;
  stages.check_bodies = check_bodies;
  stages.compute_value_sizes = compute_value_sizes;
  return stages;
}

std::string module_c(COMPILER_CONTEXT& context, MODULE& module, size_t held_instructions) {
  BACKEND_STATE& state = *context.backend;
  std::ostringstream out;
  EMIT_CONTEXT emit;
  C_GENERATOR generator(context, out, emit, state.target, &state.releases, &state.effects);
  std::optional<LINE_DIRECTIVES> directives;
  if (state.target.line_directives) {
    directives.emplace(module.source_path, "module.c");
    generator.line_directives = &*directives;
  }
  MODULE_WRITER(generator, held_instructions).write(module);
  return out.str();
}

// The first line where two texts differ, for the failure message.
std::string first_difference(const std::string& a, const std::string& b) {
  std::istringstream left(a), right(b);
  std::string l, r;
  for (int line = 1;; ++line) {
    bool more_left = static_cast<bool>(std::getline(left, l));
    bool more_right = static_cast<bool>(std::getline(right, r));
    if (!more_left && !more_right) return "none";
    if (l != r || more_left != more_right)
      return "line " + std::to_string(line) + ":\n  all held: " + l + "\n  held " + r;
  }
}

void expect_same_c_however_held(const CASE& c) {
  COMPILER_CONTEXT context;
  std::ostringstream messages;
  context.diagnostics.set_stream(&messages);
  std::istringstream project(project_text(c));
  ASSERT_TRUE(load_project(context, project)) << messages.str();
  ASSERT_EQ(compile_project(context, checking_and_settings()), 0)
      << c.folder << " does not compile:\n"
      << messages.str();
  TARGET_SETTINGS& target = context.backend->target;
  struct SETTING {
    const char* name;
    bool fast, lines;
  };
  for (SETTING setting : {SETTING{"plain", false, false}, SETTING{"fast", true, false},
                          SETTING{"line directives", false, true}}) {
    target.fast_code = setting.fast;
    target.line_directives = setting.lines;
    for (auto& [name, module] : context.modules) {
      std::string all = module_c(context, *module, std::numeric_limits<size_t>::max());
      for (size_t held : {size_t{0}, size_t{40}}) {
        std::string text = module_c(context, *module, held);
        EXPECT_TRUE(text == all) << c.folder << ", module " << name << ", " << setting.name << ", "
                                 << held << " instructions held: first difference at "
                                 << first_difference(all, text);
      }
    }
  }
}

// On the compiler's large stack, as kesl checks: some cases nest deeply.
void check_cases_under(const char* folder, bool programs) {
  std::vector<CASE> cases = cases_under(fs::path(KESL_SOURCE_DIR) / folder, programs);
  ASSERT_FALSE(cases.empty()) << "no cases under " << folder;
  run_with_large_stack([&] {
    for (const CASE& c : cases) expect_same_c_however_held(c);
    return 0;
  });
}

TEST(HeldPreparation, RunCasePrograms) { check_cases_under("tests/run/cases", true); }

TEST(HeldPreparation, GeneratedCCases) { check_cases_under("tests/backend/golden", false); }

}  // namespace
