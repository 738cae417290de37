// The compile driver's sequencing, with stand-in stages that log their calls: which
// modules take part in each stage, in which order, how counts add up, and the report.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "driver/compile_driver.h"
#include "failing_read.h"
#include "semantic/compiler_context.h"

namespace {

// What the stand-in stages return for one module; 0 / true everywhere is a clean module.
struct MODULE_PLAN {
  // When false, add_module writes no source file, so the driver's attempt to open it fails.
  bool readable = true;
  int syntax_errors = 0;  // non-zero: the parse fails
  // These are counts, not flags, and the driver sums them: two type errors in A and one member
  // error in b are reported as 3 errors.
  int type_errors = 0;
  int member_errors = 0;
  int body_errors = 0;
  int size_errors = 0;
  // When false, the module is missing from the success count, and the type information and the
  // build are skipped.
  bool written = true;
};

// Results of the stages that run once for the whole project rather than once per module.
struct RUN_PLAN {
  int entry_point_errors = 0;
  bool target_loads = true;
  bool type_info_written = true;
  bool build_succeeds = true;
};

// The stages are plain function pointers, so they reach the plan and the log through
// these globals; each test sets them up afresh.
std::map<std::string, MODULE_PLAN> g_modules;
RUN_PLAN g_run;
// One entry per stage call, in call order. Tests compare the whole list, so an extra, missing or
// reordered call fails.
std::vector<std::string> g_log;

// An empty source file for the tests that only need one to open; removed afterwards.
struct EMPTY_SOURCE {
  // The process id keeps test processes running at the same time from sharing, and removing, each
  // other's file.
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("kesl_driver_empty_" + std::to_string(::getpid()) + ".kesl");
  // Opening the temporary stream creates the file. The braces matter: std::ofstream(path); would
  // declare a local variable named path and open nothing.
  EMPTY_SOURCE() { std::ofstream{path}; }
  ~EMPTY_SOURCE() { std::filesystem::remove(path); }
};

// operator[] adds a default plan for an unknown name, so tests that leave g_modules empty get
// clean modules.
const MODULE_PLAN& plan_of(const MODULE& m) { return g_modules[m.display_name]; }

// Leaves the stream unread. It logs the "info" variable to show that the driver has set it to the
// current module before calling the stage.
PARSE_RESULT fake_parse(COMPILER_CONTEXT& context, MODULE& module, std::istream&) {
  g_log.push_back("parse " + module.display_name +
                  " info=" + context.diagnostics.variables["info"]);
  int errors = plan_of(module).syntax_errors;
  // The node is allocated even when the parse fails, which lets the Run test check that the driver
  // discards a failed tree.
  return {arena_new<NODE>(module.node_arena), errors != 0, errors};
}
int fake_types(COMPILER_CONTEXT&, MODULE& m) {
  g_log.push_back("types " + m.display_name);
  return plan_of(m).type_errors;
}
int fake_members(COMPILER_CONTEXT& context, MODULE& m) {
  // "info" is logged again because parsing has left it at the last module: with A and b it must go
  // back from b to A here.
  g_log.push_back("members " + m.display_name + " info=" + context.diagnostics.variables["info"]);
  return plan_of(m).member_errors;
}
int fake_entry(COMPILER_CONTEXT&) {
  g_log.push_back("entry");
  return g_run.entry_point_errors;
}
bool fake_target(COMPILER_CONTEXT&) {
  g_log.push_back("target");
  return g_run.target_loads;
}
int fake_bodies(COMPILER_CONTEXT&, MODULE& m) {
  g_log.push_back("bodies " + m.display_name);
  return plan_of(m).body_errors;
}
int fake_sizes(COMPILER_CONTEXT&, MODULE& m) {
  g_log.push_back("sizes " + m.display_name);
  return plan_of(m).size_errors;
}
// The file name is filled in before the result is known, so the driver has it on failure too.
bool fake_write(COMPILER_CONTEXT&, MODULE& m, std::string* file) {
  g_log.push_back("write " + m.display_name);
  *file = "tmp/" + m.display_name + ".c";
  return plan_of(m).written;
}
bool fake_type_info(COMPILER_CONTEXT&, std::string* file) {
  g_log.push_back("typeinfo");
  *file = "tmp/_typeinfo.c";
  return g_run.type_info_written;
}
bool fake_build(COMPILER_CONTEXT&) {
  g_log.push_back("build");
  return g_run.build_succeeds;
}

// The full pipeline. A test for a partial one starts from an empty COMPILE_STAGES and sets just
// the members it needs.
COMPILE_STAGES all_stages() {
  COMPILE_STAGES s;
  s.parse_module = fake_parse;
  s.declare_types = fake_types;
  s.declare_members = fake_members;
  s.check_entry_point = fake_entry;
  s.load_target_settings = fake_target;
  s.check_bodies = fake_bodies;
  s.compute_value_sizes = fake_sizes;
  s.write_module = fake_write;
  s.write_type_info = fake_type_info;
  s.run_build = fake_build;
  return s;
}

// One project and everything observable about compiling it: the calls made, the text printed and
// the value compile_project returns.
struct CASE {
  const char* name;
  std::vector<std::pair<std::string, MODULE_PLAN>> modules;  // project file order
  RUN_PLAN run;
  std::vector<std::string> expected_log;
  std::string expected_output;  // context stream, then the report from standard output
  int expected_errors;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const CASE& c, std::ostream* out) { *out << c.name; }

class DriverStages : public ::testing::TestWithParam<CASE> {
 protected:
  void SetUp() override {
    directory_ =
        std::filesystem::temp_directory_path() / ("kesl_driver_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory_);
  }
  // Also deletes the sources that add_module wrote, so the next case cannot find a file its plan
  // calls unreadable.
  void TearDown() override { std::filesystem::remove_all(directory_); }

  // Adds a module whose source file exists unless the plan says it is unreadable.
  void add_module(COMPILER_CONTEXT& context, const std::string& name, const MODULE_PLAN& plan) {
    auto module = std::make_unique<MODULE>();
    module->display_name = name;
    module->source_path = (directory_ / (name + ".kesl")).string();
    // The text is irrelevant, since fake_parse does not read it; the file only has to open.
    if (plan.readable) std::ofstream(module->source_path) << "int main() {}\n";
    // The context takes ownership here, so the module must be filled in first. emplace keeps an
    // existing entry, so names within a case must be unique.
    context.modules.emplace(name, std::move(module));
    g_modules[name] = plan;
  }

  std::filesystem::path directory_;
};

TEST_P(DriverStages, Run) {
  const CASE& c = GetParam();
  // The globals outlive each test, and plans or log lines left from an earlier case would change
  // this one's result.
  g_modules.clear();
  g_log.clear();
  g_run = c.run;
  COMPILER_CONTEXT context;
  std::ostringstream out;
  context.diagnostics.set_stream(&out);
  for (const auto& [name, plan] : c.modules) add_module(context, name, plan);

  // Standard output shares the buffer of the context's stream, so diagnostics and report form one
  // text in the order they were written.
  std::streambuf* console = std::cout.rdbuf(out.rdbuf());
  int errors = compile_project(context, all_stages());
  // Restored before the checks run, and before out is destroyed, which would leave std::cout
  // pointing at a dead buffer.
  std::cout.rdbuf(console);

  EXPECT_EQ(g_log, c.expected_log);
  EXPECT_EQ(out.str(), c.expected_output);
  EXPECT_EQ(errors, c.expected_errors);
  for (const auto& [name, module] : context.modules) {
    if (g_modules[name].syntax_errors) {
      EXPECT_EQ(module->root, nullptr) << name;
      // fake_parse did allocate a node in this arena, so zero blocks means the driver released it.
      EXPECT_EQ(module->node_arena.block_count(), 0) << name << ": failed tree kept";
      // A failed parse must not advance the module's state.
      EXPECT_EQ(module->state, MODULE_LOADED) << name;
    }
  }
}

const char* const REPORT_LINE = "--------------------------\n";

// The logs show the phases. Parsing and types run module by module, but members wait until every
// module has been through both. The entry point check runs only if no error came before it, while
// target settings load regardless; if they fail, bodies and sizes are skipped. Any error up to
// that point stops all writing. Successes count written C files, so a failed build with two
// modules still gives "2 success, 1 errors", and one unwritable file of two gives "1 success, 1
// errors".
const CASE CASES[] = {
    {"clean_modules_in_name_order",
     {{"b", {}}, {"A", {}}},
     {},
     {"parse A info=A", "types A", "parse b info=b", "types b", "members A info=A",
      "members b info=b", "entry", "target", "bodies A", "bodies b", "sizes A", "sizes b",
      "write A", "write b", "typeinfo", "build"},
     std::string("A\nb\n") + REPORT_LINE + "2 success, 0 errors\n",
     0},
    {"syntax_error_leaves_other_module_going",
     {{"A", {.syntax_errors = 3}}, {"b", {}}},
     {},
     {"parse A info=A", "parse b info=b", "types b", "members b info=b", "target", "bodies b",
      "sizes b"},
     std::string("A\nb\n") + REPORT_LINE + "0 success, 3 errors\n",
     3},
    {"unreadable_source_counted_once_and_not_printed",
     {{"A", {.readable = false}}, {"b", {}}},
     {},
     {"parse b info=b", "types b", "members b info=b", "target", "bodies b", "sizes b"},
     std::string("A: unable to open file for reading\nb\n") + REPORT_LINE + "0 success, 1 errors\n",
     1},
    {"declaration_errors_stop_the_module",
     {{"A", {.type_errors = 2}}, {"b", {.member_errors = 1}}, {"c", {}}},
     {},
     {"parse A info=A", "types A", "parse b info=b", "types b", "parse c info=c", "types c",
      "members b info=b", "members c info=c", "target", "bodies c", "sizes c"},
     std::string("A\nb\nc\n") + REPORT_LINE + "0 success, 3 errors\n",
     3},
    {"entry_point_failure_counts_one",
     {{"A", {}}},
     {.entry_point_errors = 1},
     {"parse A info=A", "types A", "members A info=A", "entry", "target", "bodies A", "sizes A"},
     std::string("A\n") + REPORT_LINE + "0 success, 1 errors\n",
     1},
    {"target_settings_failure_skips_the_back_end",
     {{"A", {}}},
     {.target_loads = false},
     {"parse A info=A", "types A", "members A info=A", "entry", "target"},
     std::string("A\n") + REPORT_LINE + "0 success, 1 errors\n",
     1},
    {"body_errors_skip_sizes_and_every_c_file",
     {{"A", {.body_errors = 2}}, {"b", {}}},
     {},
     {"parse A info=A", "types A", "parse b info=b", "types b", "members A info=A",
      "members b info=b", "entry", "target", "bodies A", "bodies b", "sizes b"},
     std::string("A\nb\n") + REPORT_LINE + "0 success, 2 errors\n",
     2},
    {"size_errors_skip_every_c_file",
     {{"A", {.size_errors = 1}}, {"b", {}}},
     {},
     {"parse A info=A", "types A", "parse b info=b", "types b", "members A info=A",
      "members b info=b", "entry", "target", "bodies A", "bodies b", "sizes A", "sizes b"},
     std::string("A\nb\n") + REPORT_LINE + "0 success, 1 errors\n",
     1},
    {"unwritable_c_file_reported_and_no_build",
     {{"A", {.written = false}}, {"b", {}}},
     {},
     {"parse A info=A", "types A", "parse b info=b", "types b", "members A info=A",
      "members b info=b", "entry", "target", "bodies A", "bodies b", "sizes A", "sizes b",
      "write A", "write b"},
     std::string("A\nb\nA: unable to open file for writing\n") + REPORT_LINE +
         "1 success, 1 errors\n",
     1},
    {"unwritable_type_info_reported",
     {{"A", {}}},
     {.type_info_written = false},
     {"parse A info=A", "types A", "members A info=A", "entry", "target", "bodies A", "sizes A",
      "write A", "typeinfo"},
     std::string("A\nA: unable to open file for writing\n") + REPORT_LINE + "1 success, 1 errors\n",
     1},
    {"failed_build_counts_one",
     {{"A", {}}, {"b", {}}},
     {.build_succeeds = false},
     {"parse A info=A", "types A", "parse b info=b", "types b", "members A info=A",
      "members b info=b", "entry", "target", "bodies A", "bodies b", "sizes A", "sizes b",
      "write A", "write b", "typeinfo", "build"},
     std::string("A\nb\n") + REPORT_LINE + "2 success, 1 errors\n",
     1},
    {"no_modules",
     {},
     {.entry_point_errors = 1},
     {"entry", "target"},
     std::string(REPORT_LINE) + "0 success, 1 errors\n",
     1},
};

// The case names become test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, DriverStages, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Stages missing from the build are skipped; a module advances only through stages that ran.
TEST(DriverStagesMissing, OnlyParsing) {
  g_modules.clear();
  g_log.clear();
  COMPILER_CONTEXT context;
  std::ostringstream out;
  context.diagnostics.set_stream(&out);
  // No open_source is set in this test, so the driver opens the path itself and a real file must
  // exist.
  EMPTY_SOURCE empty;
  auto module = std::make_unique<MODULE>();
  module->display_name = "m";
  module->source_path = empty.path.string();
  // The context owns the module after the move below; this pointer is kept for the checks on its
  // state and root.
  MODULE* m = module.get();
  context.modules.emplace("m", std::move(module));
  COMPILE_STAGES stages;
  stages.parse_module = fake_parse;
  std::streambuf* console = std::cout.rdbuf(out.rdbuf());
  int errors = compile_project(context, stages);
  std::cout.rdbuf(console);
  EXPECT_EQ(errors, 0);
  // With no declare_types stage the module stops at parsed, and with no write_module stage the
  // report counts no success.
  EXPECT_EQ(m->state, MODULE_PARSED);
  EXPECT_NE(m->root, nullptr);
  EXPECT_EQ(out.str(), std::string("m\n") + REPORT_LINE + "0 success, 0 errors\n");
}

// A supplied source replaces the file (which need not exist); a module the supplier
// declines is opened from its path as usual. Everything, the report included, goes to
// the context's stream, never to standard output: a language server speaks there.
std::string g_parsed_text;
// Reads the stream to its end and appends "name:text;" to g_parsed_text, then lets fake_parse log
// the call and build the result, which works on a used-up stream.
PARSE_RESULT reading_parse(COMPILER_CONTEXT& context, MODULE& module, std::istream& in) {
  g_parsed_text +=
      module.display_name + ":" + std::string(std::istreambuf_iterator<char>(in), {}) + ";";
  return fake_parse(context, module, in);
}

TEST(DriverStagesSuppliedSource, ReplacesTheFileAndPrintsToTheContextOnly) {
  g_modules.clear();
  g_log.clear();
  g_parsed_text.clear();
  COMPILER_CONTEXT context;
  std::ostringstream out;
  context.diagnostics.set_stream(&out);
  EMPTY_SOURCE empty;
  for (const char* name : {"a", "b", "c"}) {
    auto module = std::make_unique<MODULE>();
    module->display_name = name;
    // Only b has a file on disk. Module a can succeed only through the supplied buffer, and c,
    // which has neither, must fail.
    module->source_path =
        std::string(name) == "b" ? empty.path.string() : "/nonexistent/kesl/m.kesl";
    context.modules.emplace(name, std::move(module));
  }
  COMPILE_STAGES stages;
  stages.parse_module = reading_parse;
  stages.open_source = [](const MODULE& m) -> std::unique_ptr<std::istream> {
    if (m.display_name == "a") return std::make_unique<std::istringstream>("buffer of a");
    // A null stream declines the module, which sends the driver to source_path for b and c.
    return nullptr;
  };
  // A separate buffer, unlike in the other tests, so that text sent to standard output by mistake
  // shows up instead of blending into out.
  std::ostringstream console_text;
  std::streambuf* console = std::cout.rdbuf(console_text.rdbuf());
  int errors = compile_project(context, stages);
  std::cout.rdbuf(console);
  EXPECT_EQ(errors, 1);
  // "b:;" shows that b was opened and found empty; c is absent because it never reached the
  // parser.
  EXPECT_EQ(g_parsed_text, "a:buffer of a;b:;");
  EXPECT_EQ(out.str(), std::string("a\nb\nc: unable to open file for reading\n") + REPORT_LINE +
                           "0 success, 1 errors\n");
  EXPECT_EQ(console_text.str(), "");
}

// A source whose read fails part way is reported and counted as one that cannot be opened,
// before any of it is parsed; the next module reads and compiles as usual.
TEST(DriverStagesFailingRead, ReportsTheSourceAsUnreadable) {
  g_modules.clear();
  g_log.clear();
  COMPILER_CONTEXT context;
  std::ostringstream out;
  context.diagnostics.set_stream(&out);
  std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                 ("kesl_driver_failing_read_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  for (const char* name : {"A", "b"}) {
    auto module = std::make_unique<MODULE>();
    module->display_name = name;
    module->source_path = (folder / (std::string(name) + ".kesl")).string();
    // The text is longer than the 8 bytes given to failing_after, so the failure comes in the
    // middle of the file.
    std::ofstream(module->source_path) << "int main(string[] args) { return 0; }\n";
    context.modules.emplace(name, std::move(module));
    // Both plans are clean, so the one expected error can come only from reading.
    g_modules[name] = {};
  }
  COMPILE_STAGES stages = all_stages();
  // A (first in name order) fails after a few bytes; the reads after that failure pass.
  READ_FUNCTION failing = failing_after(8);
  // Declared outside the lambda because it must persist between reads; the lambda captures it by
  // reference, so it has to live until compile_project returns.
  bool failed = false;
  stages.read_source = [&](int descriptor, void* buffer, size_t count) -> ssize_t {
    if (failed) return ::read(descriptor, buffer, count);
    ssize_t got = failing(descriptor, buffer, count);
    // As with read itself, a negative result is a failure and 0 is the end of the file, so
    // reaching the end does not set the flag.
    failed = got < 0;
    return got;
  };
  std::streambuf* console = std::cout.rdbuf(out.rdbuf());
  int errors = compile_project(context, stages);
  std::cout.rdbuf(console);
  std::filesystem::remove_all(folder);
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(out.str(), std::string("A: unable to open file for reading\nb\n") + REPORT_LINE +
                           "0 success, 1 errors\n");
  // There is no "parse A", so the read failure was found before the parser was called. The error
  // also rules out the entry point check and all writing, though b still goes through sizes.
  EXPECT_EQ(g_log, (std::vector<std::string>{"parse b info=b", "types b", "members b info=b",
                                             "target", "bodies b", "sizes b"}));
}

}  // namespace
