#include <gtest/gtest.h>

#include <sstream>
#include <unistd.h>

#include "backend/build_script.h"
#include "backend/target_settings.h"
#include "semantic/compiler_context.h"
#include "semantic/project_settings.h"

namespace {

// A project/target_c section built from (name, value) pairs in file order.
class TARGET_FIXTURE {
public:
  TARGET_SETTINGS target(std::initializer_list<std::pair<const char*, const char*>> entries,
                         const char* temp = "tmp", const char* output = "out") {
    nodes_.clear();
    section_.children.clear();
    for (const auto& [name, value] : entries) {
      nodes_.push_back(std::make_unique<PROJECT_SETTINGS>(PROJECT_SETTINGS{name, value, {}}));
      section_.children.push_back(nodes_.back().get());
    }
    TARGET_SETTINGS t;
    t.section = &section_;
    t.program_name = "demo";
    t.temp_dir = temp;
    t.output_dir = output;
    t.runtime_dir = "..\\runtime";
    return t;
  }

private:
  PROJECT_SETTINGS section_;
  std::vector<std::unique_ptr<PROJECT_SETTINGS>> nodes_;
};

class BuildScriptTest : public ::testing::Test, public TARGET_FIXTURE {
protected:
  std::string script(const TARGET_SETTINGS& t, SCRIPT_FORM form, std::string* path = nullptr) {
    BUILD_SCRIPT s;
    std::ostringstream errors;
    if (!make_build_script(t, {"demo1.kesl", "kesl_runtime.kesl"}, form, &s, errors)) return errors.str();
    if (path) *path = s.path;
    return s.text;
  }
};

TEST_F(BuildScriptTest, VisualStudioPresets) {
  for (const char* version : {"70", "71", "80"}) {
    std::string compiler = std::string("vc") + version;
    TARGET_SETTINGS t = target({{"compiler", compiler.c_str()}, {"lib", "lib\\kesl_runtime.lib"},
                                {"lib_path", "C:\\sdk"}, {"lib", "user32.lib"}, {"lib_path", "D:\\x"}});
    std::string path;
    EXPECT_EQ(script(t, SCRIPT_WINDOWS_BATCH, &path),
              "@echo off\n"
              "call \"%VS" + std::string(version) + "COMNTOOLS%vsvars32.bat\" > nul\n"
              "cl.exe /O2 /GL /D \"WIN32\" /D \"NDEBUG\" /D \"_CONSOLE\" /FD /EHsc /MT /Zp1 "
              "/Fo\"tmp\\\\\" /Fd\"tmp\\vc.pdb\" /W3 /nologo /Wp64 /Zi /TC /I \"..\\runtime\" "
              "tmp\\demo1.kesl.c tmp\\kesl_runtime.kesl.c tmp\\_typeinfo.c "
              "/link /OUT:\"out\\demo.exe\" /PDB:\"out\\demo.pdb\" /SUBSYSTEM:CONSOLE /MACHINE:X86 "
              "/LIBPATH:\"C:\\sdk\" /LIBPATH:\"D:\\x\" \"lib\\kesl_runtime.lib\" \"user32.lib\"\n");
    EXPECT_EQ(path, "tmp\\build.bat");
  }
}

TEST_F(BuildScriptTest, WithoutPresetTextsAreJoinedUnchecked) {
  TARGET_SETTINGS t = target({{"lib", "a.lib"}, {"lib_path", "ignored"}, {"subsystem", "windows"},
                              {"batch_name", "make.cmd"}, {"pre_exec", "setup.bat"}});
  std::string path;
  EXPECT_EQ(script(t, SCRIPT_WINDOWS_BATCH, &path),
            "@echo off\ncall setup.bat > nul\n"
            "   tmp\\demo1.kesl.c tmp\\kesl_runtime.kesl.c tmp\\_typeinfo.c  \"a.lib\"\n");
  EXPECT_EQ(path, "tmp\\make.cmd");
}

TEST_F(BuildScriptTest, SingleCompilationBuildsTheSameBatch) {
  EXPECT_EQ(script(target({{"compiler", "vc80"}, {"compilationType", "single"}}), SCRIPT_WINDOWS_BATCH),
            script(target({{"compiler", "vc80"}}), SCRIPT_WINDOWS_BATCH));
}

TEST_F(BuildScriptTest, SettingErrorsInTheirOrder) {
  struct ROW {
    std::initializer_list<std::pair<const char*, const char*>> entries;
    const char* error;
  } rows[] = {
      {{{"compilationType", "double"}, {"subsystem", "x"}, {"compiler", "y"}},
       "ERROR: Unknown compilation type 'double'\n"},
      {{{"subsystem", "gui"}, {"compiler", "y"}}, "ERROR: Unknown subsytem 'gui'\n"},
      {{{"compiler", "vc60"}}, "ERROR: Unknown compiler type 'vc60'\n"},
  };
  for (const ROW& row : rows) EXPECT_EQ(script(target(row.entries), SCRIPT_POSIX_SH), row.error);
}

// The POSIX script quotes every path for the shell, so names with blanks, quotes or
// `$(...)` reach gcc unchanged.
TEST_F(BuildScriptTest, GccScriptQuotesEveryPath) {
  TARGET_SETTINGS t = target({{"compiler", "gcc"}, {"lib", "../build/lib/libkesl_runtime.a"},
                              {"lib_path", "/opt/it's"}},
                             "t mp", "o$(x)");
  t.runtime_dir = "../kesl_runtime";
  std::string path;
  EXPECT_EQ(script(t, SCRIPT_POSIX_SH, &path),
            "#!/bin/sh\n"
            "gcc -m32 -fshort-wchar -fno-strict-aliasing -fwrapv -O2 -g -I'../kesl_runtime' "
            "'t mp/demo1.kesl.c' 't mp/kesl_runtime.kesl.c' 't mp/_typeinfo.c' "
            "-o 'o$(x)/demo' -L'/opt/it'\\''s' '../build/lib/libkesl_runtime.a' -lstdc++ -lm\n");
  EXPECT_EQ(path, "t mp/build.sh");
  t = target({{"compiler", "gcc"}, {"subsystem", "windows"}, {"pre_exec", "true"}});
  t.runtime_dir = "r";
  EXPECT_EQ(script(t, SCRIPT_POSIX_SH),
            "#!/bin/sh\ntrue > /dev/null\n"
            "gcc -m32 -fshort-wchar -fno-strict-aliasing -fwrapv -O2 -g -I'r' 'tmp/demo1.kesl.c' "
            "'tmp/kesl_runtime.kesl.c' 'tmp/_typeinfo.c' -o 'out/demo' "
            "-Wl,--defsym=__kesl_subsystem_windows=1 -lstdc++ -lm\n");
}

// Settings are read from a loaded project tree; errors go to the context's stream.
class TargetSettingsTest : public ::testing::Test {
protected:
  void SetUp() override {
    char dir[] = "/tmp/kesl_target_XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    root_dir = dir;
    char here[4096];
    ASSERT_TRUE(getcwd(here, sizeof here));
    start_dir = here;
    context.diagnostics.set_stream(&out);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(start_dir.c_str()), 0);
    std::system(("rm -rf '" + root_dir + "'").c_str());
  }
  PROJECT_SETTINGS* node(const std::string& name, const std::string& value = "") {
    nodes.push_back(std::make_unique<PROJECT_SETTINGS>(PROJECT_SETTINGS{name, value, {}}));
    return nodes.back().get();
  }
  bool load(std::initializer_list<std::pair<std::string, std::string>> target_entries, bool with_section = true) {
    root.children.clear();
    PROJECT_SETTINGS* project = node("project");
    project->children.push_back(node("name", "prog"));
    if (with_section) {
      PROJECT_SETTINGS* target = node("target_c");
      for (const auto& [k, v] : target_entries) target->children.push_back(node(k, v));
      project->children.push_back(target);
    }
    root.children.push_back(project);
    context.settings_root = &root;
    return load_target_settings(context);
  }
  std::string root_dir, start_dir;
  std::ostringstream out;
  COMPILER_CONTEXT context;
  PROJECT_SETTINGS root;
  std::vector<std::unique_ptr<PROJECT_SETTINGS>> nodes;
};

TEST_F(TargetSettingsTest, MissingSectionAndRuntimePath) {
  EXPECT_FALSE(load({}, false));
  EXPECT_EQ(out.str(), "ERROR: section 'target_c' not found\n");
  out.str("");
  std::string temp = root_dir + "/a/b";
  EXPECT_FALSE(load({{"temp", temp}, {"output", root_dir + "/o"}}));
  EXPECT_EQ(out.str(), "ERROR: variable 'kesl_runtime' should contain runtime headers path\n");
  // The directories are made before the runtime path is checked.
  EXPECT_EQ(std::system(("test -d '" + temp + "' && test -d '" + root_dir + "/o'").c_str()), 0);
}

TEST_F(TargetSettingsTest, LoadsWithDefaults) {
  ASSERT_EQ(chdir(root_dir.c_str()), 0);
  EXPECT_TRUE(load({{"kesl_runtime", "rt"}}));
  EXPECT_EQ(out.str(), "");
  const TARGET_SETTINGS& t = context.backend->target;
  EXPECT_EQ(t.temp_dir, "tmp");
  EXPECT_EQ(t.output_dir, "out");
  EXPECT_EQ(t.program_name, "prog");
  EXPECT_EQ(t.runtime_dir, "rt");
  EXPECT_EQ(std::system("test -d tmp && test -d out"), 0);
}

TEST_F(TargetSettingsTest, BuildFailuresAreReported) {
  ASSERT_EQ(chdir(root_dir.c_str()), 0);
  ASSERT_TRUE(load({{"kesl_runtime", "rt"}, {"exec", "false"}, {"temp", "t"}}));
  EXPECT_FALSE(run_build(context));
  EXPECT_EQ(out.str(), "ERROR: Compilation failed\n");
  out.str("");
  ASSERT_TRUE(load({{"kesl_runtime", "rt"}, {"exec", "true"}, {"temp", "t"}, {"batch_name", "no/such/dir.sh"}}));
  EXPECT_FALSE(run_build(context));
  EXPECT_EQ(out.str(), "ERROR: Failed to create batch file \"t/no/such/dir.sh\"\n");
  out.str("");
  ASSERT_TRUE(load({{"kesl_runtime", "rt"}, {"exec", "true"}, {"temp", "t"}}));
  EXPECT_TRUE(run_build(context));
  EXPECT_EQ(out.str(), "");
}

}  // namespace
