#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <unistd.h>

#include "backend/backend_stages.h"
#include "backend/build_script.h"
#include "backend/target_settings.h"
#include "semantic/compiler_context.h"
#include "semantic/project_settings.h"

namespace {

// A project/target_c section built from (name, value) pairs in file order.
class TARGET_FIXTURE {
 public:
  using ENTRIES = std::vector<std::pair<const char*, const char*>>;
  TARGET_SETTINGS target(const ENTRIES& entries, const char* temp = "tmp",
                         const char* output = "out") {
    nodes_.clear();
    section_.children.clear();
    for (const auto& [name, value] : entries) {
      nodes_.push_back(std::make_unique<PROJECT_SETTINGS>(PROJECT_SETTINGS{name, value, {}}));
      section_.children.push_back(nodes_.back().get());
    }
    TARGET_SETTINGS t;
    t.build = read_build_settings(&section_);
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
  // Returns the script, or the error text when the settings are refused, so one comparison serves
  // both outcomes. On an error *path is left as it was.
  std::string script(const TARGET_SETTINGS& t, SCRIPT_FORM form, std::string* path = nullptr) {
    BUILD_SCRIPT s;
    std::ostringstream errors;
    // The module names come back in the expected texts with .c appended, and _typeinfo.c follows
    // them although no caller passes it.
    if (!make_build_script(t, {"demo1.kesl", "kesl_runtime.kesl"}, form, &s, errors))
      return errors.str();
    if (path) *path = s.path;
    return s.text;
  }
};

// The lib and lib_path entries alternate on purpose: the linker part must list both /LIBPATH
// options first and then both libraries, each group in file order. For version 70 the environment
// line reads %VS70COMNTOOLS%vsvars32.bat.
TEST_F(BuildScriptTest, VisualStudioPresets) {
  for (const char* version : {"70", "71", "80"}) {
    // A named string, because the entries carry only its c_str() pointer.
    std::string compiler = std::string("vc") + version;
    TARGET_SETTINGS t = target({{"compiler", compiler.c_str()},
                                {"lib", "lib\\kesl_runtime.lib"},
                                {"lib_path", "C:\\sdk"},
                                {"lib", "user32.lib"},
                                {"lib_path", "D:\\x"}});
    std::string path;
    EXPECT_EQ(
        script(t, SCRIPT_WINDOWS_BATCH, &path),
        "@echo off\n"
        "call \"%VS" +
            std::string(version) +
            "COMNTOOLS%vsvars32.bat\" > nul\n"
            "cl.exe /O2 /GL /D \"WIN32\" /D \"NDEBUG\" /D \"_CONSOLE\" /FD /EHsc /MT /Zp1 "
            "/Fo\"tmp\\\\\" /Fd\"tmp\\vc.pdb\" /W3 /nologo /Wp64 /Zi /TC /I \"..\\runtime\" "
            "tmp\\demo1.kesl.c tmp\\kesl_runtime.kesl.c tmp\\_typeinfo.c "
            "/link /OUT:\"out\\demo.exe\" /PDB:\"out\\demo.pdb\" /SUBSYSTEM:CONSOLE /MACHINE:X86 "
            "/LIBPATH:\"C:\\sdk\" /LIBPATH:\"D:\\x\" \"lib\\kesl_runtime.lib\" \"user32.lib\"\n");
    EXPECT_EQ(path, "tmp\\build.bat");
  }
}

// The POSIX script of every preset runs with sh on this host: a `$(...)` or a backquote in
// any path or name kesl writes into it stays text. Each value tries to create a file; the
// script runs (its compiler does not exist here) and no file may appear.
TEST_F(BuildScriptTest, ShellTextInPathsNeverRuns) {
  for (const char* compiler : {"vc70", "vc71", "vc80", "gcc", "tcc", ""}) {
    char folder[] = "/tmp/kesl_script_quoting_XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    const std::string here = folder;
    TARGET_SETTINGS t =
        target({{"compiler", compiler},
                {"exec", "no_such_compiler"},
                {"lib_path", "p$(touch made_by_lib_path)"},
                {"lib", "l`touch made_by_lib`"}},
               "t$(touch made_by_temp)`touch made_by_temp2`", "o$(touch made_by_output)");
    t.program_name = "n$(touch made_by_name)";
    t.runtime_dir = "r`touch made_by_runtime`'";
    BUILD_SCRIPT s;
    std::ostringstream errors;
    ASSERT_TRUE(make_build_script(t, {"m$(touch made_by_module)"}, SCRIPT_POSIX_SH, &s, errors))
        << errors.str();
    std::string script_file = here + "/build.sh";
    std::FILE* file = std::fopen(script_file.c_str(), "w");
    ASSERT_TRUE(file);
    std::fputs(s.text.c_str(), file);
    std::fclose(file);
    std::string command = "cd '" + here + "' && sh build.sh > /dev/null 2>&1; ls '" + here + "'";
    std::FILE* listing = popen(command.c_str(), "r");
    ASSERT_TRUE(listing);
    std::string names;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, listing)) names += buffer;
    pclose(listing);
    EXPECT_EQ(names, "build.sh\n") << "compiler '" << compiler << "' ran shell text:\n" << s.text;
    std::system(("rm -rf '" + here + "'").c_str());
  }
}

// With no exec and no options only the separating spaces remain, three before the first C file.
// The lib_path and subsystem entries leave no trace, while batch_name replaces build.bat inside
// the temp folder.
TEST_F(BuildScriptTest, WithoutPresetTextsAreJoinedUnchecked) {
  TARGET_SETTINGS t = target({{"lib", "a.lib"},
                              {"lib_path", "ignored"},
                              {"subsystem", "windows"},
                              {"batch_name", "make.cmd"},
                              {"pre_exec", "setup.bat"}});
  std::string path;
  EXPECT_EQ(script(t, SCRIPT_WINDOWS_BATCH, &path),
            "@echo off\ncall setup.bat > nul\n"
            "   tmp\\demo1.kesl.c tmp\\kesl_runtime.kesl.c tmp\\_typeinfo.c  \"a.lib\"\n");
  EXPECT_EQ(path, "tmp\\make.cmd");
}

// In a batch line `%` expands even inside quotes, and outside them a blank, `&`, `|` and
// the like split the word or start another command: `%` is doubled, a C file whose path
// holds such a character is quoted, and a plain one keeps its bare form.
TEST_F(BuildScriptTest, BatchPathsKeepTheirText) {
  TARGET_SETTINGS t =
      target({{"compiler", "vc80"}, {"pre_exec", ""}, {"lib", "100%.lib"}}, "t%PATH%&x", "o%1");
  t.program_name = "n%2";
  BUILD_SCRIPT s;
  std::ostringstream errors;
  ASSERT_TRUE(make_build_script(t, {"plain.kesl", "a b.kesl", "p%25.kesl"}, SCRIPT_WINDOWS_BATCH,
                                &s, errors))
      << errors.str();
  EXPECT_EQ(s.text,
            "@echo off\n"
            "cl.exe /O2 /GL /D \"WIN32\" /D \"NDEBUG\" /D \"_CONSOLE\" /FD /EHsc /MT /Zp1 "
            "/Fo\"t%%PATH%%&x\\\\\" /Fd\"t%%PATH%%&x\\vc.pdb\" /W3 /nologo /Wp64 /Zi /TC "
            "/I \"..\\runtime\" \"t%%PATH%%&x\\plain.kesl.c\" \"t%%PATH%%&x\\a b.kesl.c\" "
            "\"t%%PATH%%&x\\p%%25.kesl.c\" \"t%%PATH%%&x\\_typeinfo.c\" "
            "/link /OUT:\"o%%1\\n%%2.exe\" /PDB:\"o%%1\\n%%2.pdb\" /SUBSYSTEM:CONSOLE /MACHINE:X86 "
            "\"100%%.lib\"\n");
  t = target({{"compiler", "vc80"}, {"pre_exec", ""}});
  ASSERT_TRUE(make_build_script(t, {"a b.kesl", "p%25.kesl"}, SCRIPT_WINDOWS_BATCH, &s, errors));
  EXPECT_NE(s.text.find(" \"tmp\\a b.kesl.c\" tmp\\p%%25.kesl.c tmp\\_typeinfo.c "),
            std::string::npos)
      << s.text;
}

// A double quote (which no Windows name holds) or a line break (which would start
// another command) in any path or name the batch holds is refused with its error line.
TEST_F(BuildScriptTest, BatchRefusesQuotesAndLineBreaks) {
  struct ROW {
    ENTRIES entries;
    const char* temp;
    const char* output;
    const char* name;
    const char* runtime;
    std::vector<std::string> modules;
    const char* bad;
  } rows[] = {
      {{}, "t\"q", "out", "demo", "rt", {"m"}, "t\"q"},
      {{}, "tmp", "o\"", "demo", "rt", {"m"}, "o\""},
      {{}, "tmp", "out", "de\"mo", "rt", {"m"}, "de\"mo"},
      {{}, "tmp", "out", "demo", "r\"t", {"m"}, "r\"t"},
      {{{"lib_path", "C:\\\"sdk"}}, "tmp", "out", "demo", "rt", {"m"}, "C:\\\"sdk"},
      {{{"lib", "a\".lib"}}, "tmp", "out", "demo", "rt", {"m"}, "a\".lib"},
      {{}, "tmp", "out", "demo", "rt", {"m\r\ndel x"}, "m\r\ndel x"},
      {{}, "t\nmp", "out", "demo", "rt", {"m"}, "t\nmp"},
  };
  for (const char* compiler : {"vc70", ""}) {
    for (const ROW& row : rows) {
      ENTRIES entries(row.entries);
      entries.insert(entries.begin(), {"compiler", compiler});
      TARGET_SETTINGS t = target(entries, row.temp, row.output);
      t.program_name = row.name;
      t.runtime_dir = row.runtime;
      BUILD_SCRIPT s;
      std::ostringstream errors;
      EXPECT_FALSE(make_build_script(t, row.modules, SCRIPT_WINDOWS_BATCH, &s, errors)) << s.text;
      EXPECT_EQ(errors.str(), "ERROR: Quote or line break in the path or name '" +
                                  std::string(row.bad) + "', which a batch file cannot hold\n");
      // The POSIX script quotes every one of them.
      EXPECT_TRUE(make_build_script(t, row.modules, SCRIPT_POSIX_SH, &s, errors)) << row.bad;
    }
  }
}

// tcc writes the C file's path into a definition of its own without escaping it, so a
// temp folder whose path holds a double quote is refused for tcc; gcc compiles there.
TEST_F(BuildScriptTest, TccRefusesAQuoteInTheTempFolder) {
  BUILD_SCRIPT s;
  std::ostringstream errors;
  EXPECT_FALSE(
      make_build_script(target({{"compiler", "tcc"}}, "t\"q"), {"m"}, SCRIPT_POSIX_SH, &s, errors));
  EXPECT_EQ(errors.str(),
            "ERROR: tcc cannot compile the C files in 't\"q', whose path holds a double quote\n");
  errors.str("");
  EXPECT_TRUE(
      make_build_script(target({{"compiler", "gcc"}}, "t\"q"), {"m"}, SCRIPT_POSIX_SH, &s, errors))
      << errors.str();
}

// Both arguments refill the same fixture entries. That works because C++17 does not interleave the
// evaluation of function arguments: one script() has returned its own string before the other
// target() starts.
TEST_F(BuildScriptTest, SingleCompilationBuildsTheSameBatch) {
  EXPECT_EQ(
      script(target({{"compiler", "vc80"}, {"compilationType", "single"}}), SCRIPT_WINDOWS_BATCH),
      script(target({{"compiler", "vc80"}}), SCRIPT_WINDOWS_BATCH));
}

// Only the first bad setting is reported: compilation type, then subsystem, then compiler. The
// first row has all three wrong and must complain about 'double' alone. The build type is tried
// here with a valid compiler, gcc.
TEST_F(BuildScriptTest, SettingErrorsInTheirOrder) {
  struct ROW {
    ENTRIES entries;
    const char* error;
  } rows[] = {
      {{{"compilationType", "double"}, {"subsystem", "x"}, {"compiler", "y"}},
       "ERROR: Unknown compilation type 'double'\n"},
      {{{"subsystem", "gui"}, {"compiler", "y"}}, "ERROR: Unknown subsytem 'gui'\n"},
      {{{"compiler", "vc60"}}, "ERROR: Unknown compiler type 'vc60'\n"},
      {{{"compiler", "gcc"}, {"build", "fast"}}, "ERROR: Unknown build type 'fast'\n"},
  };
  for (const ROW& row : rows) EXPECT_EQ(script(target(row.entries), SCRIPT_POSIX_SH), row.error);
}

// The lines that run Ninja silently unless something fails.
std::string ninja_run(const std::string& build_file) {
  // The status is saved straight after Ninja, before another command can overwrite $?. An empty
  // report and the "no work to do" notice are dropped; other output goes to stderr even when the
  // status is 0. The path is put between single quotes as it is, so it must not contain one.
  return "report=$(ninja --quiet -f '" + build_file +
         "' 2>&1)\n"
         "status=$?\n"
         "case $report in ''|'ninja: no work to do.') ;; *) printf '%s\\n' \"$report\" >&2 ;; esac\n"
         "exit $status\n";
}

// The gcc preset's script runs Ninja on the build file beside it; the build file holds
// every command, so a changed option changes the commands Ninja compares.
TEST_F(BuildScriptTest, GccScriptRunsNinjaOnItsBuildFile) {
  TARGET_SETTINGS t = target({{"compiler", "gcc"},
                              {"lib", "../build/lib/libkesl_runtime.a"},
                              {"lib", "-lGL"},
                              {"lib_path", "/opt/it's"}});
  t.runtime_dir = "../kesl_runtime";
  BUILD_SCRIPT s;
  std::ostringstream errors;
  ASSERT_TRUE(
      make_build_script(t, {"demo1.kesl", "kesl_runtime.kesl"}, SCRIPT_POSIX_SH, &s, errors));
  EXPECT_EQ(s.path, "tmp/build.sh");
  EXPECT_EQ(s.text, "#!/bin/sh\n" + ninja_run("tmp/build.ninja"));
  EXPECT_EQ(s.ninja_path, "tmp/build.ninja");
  EXPECT_EQ(
      s.ninja_text,
      "# Written by kesl for build.sh: each C file compiles to its own object, then the link.\n"
      "ninja_required_version = 1.5\n"
      "pipe = |\n"
      "builddir = tmp\n"
      "launcher =\n"
      "cc = gcc\n"
      "options = -m32 -msse2 -mfpmath=sse -fshort-wchar -fno-strict-aliasing -fwrapv -O2 -g -flto\n"
      "include_dirs = -I'../kesl_runtime'\n"
      "link_options = -flto=auto -L'/opt/it'\\''s'\n"
      "libraries = '../build/lib/libkesl_runtime.a' '-lGL'\n"
      "system_libraries = -lstdc++ -lm\n"
      "\n"
      "rule cc\n"
      "  command = $launcher $cc $options $include_dirs -MD -MF $out.d -c $in -o $out\n"
      "  depfile = $out.d\n"
      "  deps = gcc\n"
      "\n"
      "rule link\n"
      "  command = $cc $options $include_dirs -o $out @$out.rsp $link_options $libraries $system_libraries\n"
      "  rspfile = $out.rsp\n"
      "  rspfile_content = $objects\n"
      "\n"
      "build $builddir/demo1.kesl.o: cc tmp/demo1.kesl.c\n"
      "build $builddir/kesl_runtime.kesl.o: cc tmp/kesl_runtime.kesl.c\n"
      "build $builddir/_typeinfo.o: cc tmp/_typeinfo.c\n"
      "build out/demo: link $builddir/demo1.kesl.o $builddir/kesl_runtime.kesl.o $builddir/_typeinfo.o\n"
      "  objects = \"tmp/demo1.kesl.o\" \"tmp/kesl_runtime.kesl.o\" \"tmp/_typeinfo.o\"\n");
  EXPECT_EQ(errors.str(), "");
}

// What the settings put into the build file: each row's line must appear in it.
TEST_F(BuildScriptTest, GccSettingsReachTheBuildFile) {
  // The leading newline ties a match to the start of a line, and a closing newline to its end, so
  // an extra flag would fail the row. A debug build swaps -O2 -g -flto for -O0 -g and also drops
  // -flto=auto from the link. An options entry replaces the preset flags, whereas options_add is
  // appended to whichever flags are in force. $HOME becomes $$HOME because Ninja reads $$ as one
  // dollar sign.
  struct ROW {
    ENTRIES entries;
    const char* line;
  } rows[] = {
      {{{"compiler_launcher", "ccache"}}, "\nlauncher = ccache\n"},
      {{{"compiler_launcher", "env CCACHE_PREFIX=distcc ccache"}},
       "\nlauncher = env CCACHE_PREFIX=distcc ccache\n"},
      {{{"options_add", "-DX"}},
       "\noptions = -m32 -msse2 -mfpmath=sse -fshort-wchar -fno-strict-aliasing -fwrapv -O2 -g -flto -DX\n"},
      {{{"build", "release"}},
       "\noptions = -m32 -msse2 -mfpmath=sse -fshort-wchar -fno-strict-aliasing -fwrapv -O2 -g -flto\n"},
      {{{"build", "debug"}},
       "\noptions = -m32 -msse2 -mfpmath=sse -fshort-wchar -fno-strict-aliasing -fwrapv -O0 -g\n"},
      {{{"build", "debug"}}, "\nlink_options =\n"},
      {{{"build", "debug"}, {"options_add", "-DX"}},
       "\noptions = -m32 -msse2 -mfpmath=sse -fshort-wchar -fno-strict-aliasing -fwrapv -O0 -g -DX\n"},
      {{{"options", "-m32 -O1"}, {"options_add", "-DX=$HOME"}},
       "\noptions = -m32 -O1 -DX=$$HOME\n"},
      {{{"exec", "clang"}}, "\ncc = clang\n"},
      {{{"subsystem", "windows"}},
       "\nlink_options = -flto=auto -Wl,--defsym=__kesl_subsystem_windows=1\n"},
      {{{"subsystem", "windows"}, {"build", "debug"}},
       "\nlink_options = -Wl,--defsym=__kesl_subsystem_windows=1\n"},
      {{{"pre_exec", "true"}}, "\nbuild out/demo: link "},
  };
  for (const ROW& row : rows) {
    // The row is const, so the compiler entry that all rows share is put into a copy.
    ENTRIES entries(row.entries);
    entries.insert(entries.begin(), {"compiler", "gcc"});
    TARGET_SETTINGS t = target(entries);
    BUILD_SCRIPT s;
    std::ostringstream errors;
    ASSERT_TRUE(make_build_script(t, {"m"}, SCRIPT_POSIX_SH, &s, errors)) << errors.str();
    EXPECT_NE(s.ninja_text.find(row.line), std::string::npos) << row.line << "\n" << s.ninja_text;
  }
}

// The tcc preset runs the same Ninja build with i386-tcc, which needs gcc's 32-bit
// libstdc++ for the runtime library; `build` belongs to the gcc preset alone.
TEST_F(BuildScriptTest, TccPresetBuildsThroughNinja) {
  // The debug entry must change nothing: the options stay -g -w. In the system libraries $$(
  // reaches the shell as $(, so gcc is asked for the library path when the link command runs.
  TARGET_SETTINGS t =
      target({{"compiler", "tcc"}, {"lib", "rt.a"}, {"lib_path", "/opt"}, {"build", "debug"}});
  BUILD_SCRIPT s;
  std::ostringstream errors;
  ASSERT_TRUE(make_build_script(t, {"m"}, SCRIPT_POSIX_SH, &s, errors)) << errors.str();
  EXPECT_EQ(s.text, "#!/bin/sh\n" + ninja_run("tmp/build.ninja"));
  for (const char* line :
       {"\ncc = i386-tcc\n", "\noptions = -g -w\n", "\nlink_options = -L'/opt'\n",
        "\nlibraries = 'rt.a'\n",
        "\nsystem_libraries = \"$$(gcc -m32 -print-file-name=libstdc++.so)\" -lm\n",
        "\nbuild out/demo: link $builddir/m.o $builddir/_typeinfo.o\n"})
    EXPECT_NE(s.ninja_text.find(line), std::string::npos) << line << "\n" << s.ninja_text;
}

// The emcc preset runs the same Ninja build with Emscripten: the link writes the page and,
// beside it, the script and module that run under node; it reruns when the runtime's web
// files change. `build` and `options_add` work as for gcc; a window program takes its
// empty arguments from a pre-js, as wasm-ld has no --defsym.
TEST_F(BuildScriptTest, EmccPresetLinksAPageThroughNinja) {
  const std::string release =
      "\noptions = -fno-strict-aliasing -fwrapv -w "
      "-fsanitize=integer-divide-by-zero -fsanitize-trap=integer-divide-by-zero -O2 -flto";
  const std::string web_files =
      " --pre-js '../runtime/kesl_web_pre.js' --js-library '../runtime/kesl_web_library.js' "
      "--shell-file '../runtime/kesl_web_shell.html'";
  struct ROW {
    ENTRIES entries;
    std::string line;
  } rows[] = {
      {{}, release + "\n"},
      {{{"build", "debug"}}, release.substr(0, release.size() - 10) + " -O0 -g\n"},
      {{{"options_add", "-DX"}}, release + " -DX\n"},
      {{}, "\ncc = emcc\n"},
      {{{"compiler_launcher", "ccache"}}, "\nlauncher = ccache\n"},
      {{},
       "\nlink_options = -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1 -sSTACK_OVERFLOW_CHECK=2 "
       "-sMINIFY_HTML=0" +
           web_files + "\n"},
      {{{"subsystem", "windows"}},
       " --pre-js '../runtime/kesl_web_pre.js' --pre-js '../runtime/kesl_web_window.js' "},
      {{{"lib", "rt.a"}}, "\nlibraries = 'rt.a'\n"},
      // Emscripten reads one `@` as SRC@DST; `@@` is an `@` of the path.
      {{{"embed", "d@x.txt"}}, " --embed-file 'd@@x.txt'"},
      {{},
       "\nbuild out/demo.html | out/demo.js out/demo.wasm: link $builddir/m.o "
       "$builddir/_typeinfo.o | ../runtime/kesl_web_pre.js ../runtime/kesl_web_library.js "
       "../runtime/kesl_web_shell.html\n"},
  };
  for (const ROW& row : rows) {
    ENTRIES entries(row.entries);
    entries.insert(entries.begin(), {"compiler", "emcc"});
    TARGET_SETTINGS t = target(entries);
    t.runtime_dir = "../runtime";
    BUILD_SCRIPT s;
    std::ostringstream errors;
    ASSERT_TRUE(make_build_script(t, {"m"}, SCRIPT_POSIX_SH, &s, errors)) << errors.str();
    EXPECT_NE(s.ninja_text.find(row.line), std::string::npos) << row.line << "\n" << s.ninja_text;
    EXPECT_EQ(s.text,
              "#!/bin/sh\nNODE_PATH=\"${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs\"; "
              "export NODE_PATH\n" +
                  ninja_run("tmp/build.ninja"));
  }
  TARGET_SETTINGS t = target({{"compiler", "emcc"}, {"build", "fast"}});
  BUILD_SCRIPT s;
  std::ostringstream errors;
  EXPECT_FALSE(make_build_script(t, {"m"}, SCRIPT_POSIX_SH, &s, errors));
  EXPECT_EQ(errors.str(), "ERROR: Unknown build type 'fast'\n");
}

TEST_F(BuildScriptTest, GccPreExecRunsBeforeNinja) {
  // batch_name renames only the script; the build file is still called build.ninja.
  TARGET_SETTINGS t = target({{"compiler", "gcc"}, {"pre_exec", "true"}, {"batch_name", "b.sh"}});
  EXPECT_EQ(script(t, SCRIPT_POSIX_SH),
            "#!/bin/sh\ntrue > /dev/null\n" + ninja_run("tmp/build.ninja"));
}

// Paths reach Ninja escaped for its build lines and the shell quoted; a relative path
// that starts with '-' is made absolute so gcc cannot read it as an option.
TEST_F(BuildScriptTest, GccPathsAreEscapedForNinjaAndTheShell) {
  // The expected absolute paths start with the working directory. It is inserted unescaped, so the
  // test needs one without characters that are special to Ninja or the shell.
  char here[4096];
  ASSERT_TRUE(getcwd(here, sizeof here));
  // In build lines a space becomes "$ ", a colon "$:" and a dollar "$$". The bar goes through the
  // pipe variable, since a bare | there starts another dependency list. The builddir value keeps
  // its space and colon, as variable values are not split into paths.
  TARGET_SETTINGS t = target({{"compiler", "gcc"}}, "-t m:p", "o$(x)|y");
  t.runtime_dir = "it's";
  BUILD_SCRIPT s;
  std::ostringstream errors;
  ASSERT_TRUE(make_build_script(t, {"a b"}, SCRIPT_POSIX_SH, &s, errors));
  std::string temp = std::string(here) + "/-t m:p";
  std::string temp_in_path = std::string(here) + "/-t$ m$:p";
  // The script's own path stays relative; the build file path inside it is absolute.
  EXPECT_EQ(s.path, "-t m:p/build.sh");
  EXPECT_EQ(s.text, "#!/bin/sh\n" + ninja_run(temp + "/build.ninja"));
  // The std::string wrappers give all elements one type, without which the braced list could not
  // be deduced.
  for (std::string line :
       {"\nbuilddir = " + temp + "\n", std::string("\ninclude_dirs = -I'it'\\''s'\n"),
        "\nbuild $builddir/a$ b.o: cc " + temp_in_path + "/a$ b.c\n",
        std::string("\nbuild o$$(x)${pipe}y/demo: link $builddir/a$ b.o $builddir/_typeinfo.o\n")})
    EXPECT_NE(s.ninja_text.find(line), std::string::npos) << line << "\n" << s.ninja_text;
}

// A `lib` entry that names an existing file is a path: one that starts with '-' is made
// absolute like the temp folder; any other entry (-lGL) is a linker option as written. The
// script without a preset passes the same way the paths of its C files.
TEST_F(BuildScriptTest, LeadingDashPathsNeverReadAsOptions) {
  // mkdtemp writes the final name into this array, so it cannot be a pointer to a literal.
  char folder[] = "/tmp/kesl_dash_paths_XXXXXX";
  ASSERT_TRUE(mkdtemp(folder));
  char start[4096];
  ASSERT_TRUE(getcwd(start, sizeof start));
  // The library is given by a relative name, so its existence depends on the working directory.
  ASSERT_EQ(chdir(folder), 0);
  // An empty file is enough, as the library is never linked here. -lGL names no file in this
  // folder and therefore stays an option.
  std::FILE* library = std::fopen("-lib.a", "w");
  ASSERT_TRUE(library);
  std::fclose(library);
  const std::string here = folder;

  TARGET_SETTINGS gcc = target({{"compiler", "gcc"}, {"lib", "-lib.a"}, {"lib", "-lGL"}}, "-t");
  BUILD_SCRIPT s;
  std::ostringstream errors;
  // From here on failures do not end the test, so the cleanup at the bottom still runs.
  EXPECT_TRUE(make_build_script(gcc, {"m"}, SCRIPT_POSIX_SH, &s, errors)) << errors.str();
  EXPECT_NE(s.ninja_text.find("\nlibraries = '" + here + "/-lib.a' '-lGL'\n"), std::string::npos)
      << s.ninja_text;
  // The existing library also follows the bar as an implicit dependency, so changing it causes a
  // new link. It keeps its written form there, because Ninja does not put implicit dependencies
  // into $in.
  EXPECT_NE(s.ninja_text.find("demo: link $builddir/m.o $builddir/_typeinfo.o | -lib.a\n"),
            std::string::npos)
      << s.ninja_text;

  TARGET_SETTINGS plain =
      target({{"exec", "cc"}, {"options", "-O2"}, {"lib", "-lib.a"}, {"lib", "-lGL"}}, "-t");
  EXPECT_EQ(script(plain, SCRIPT_POSIX_SH), "#!/bin/sh\ncc -O2  '" + here + "/-t/demo1.kesl.c' '" +
                                                here + "/-t/kesl_runtime.kesl.c' '" + here +
                                                "/-t/_typeinfo.c'  '" + here + "/-lib.a' '-lGL'\n");

  // The order matters: the file is removed by its relative name, the test then leaves the folder,
  // and rmdir takes only an empty one.
  std::remove("-lib.a");
  EXPECT_EQ(chdir(start), 0);
  rmdir(folder);
}

// A line break would end the Ninja variable it stands in. The message quotes the joined options,
// not just the added part, and a lone carriage return in a path is refused as well.
TEST_F(BuildScriptTest, GccLineBreaksAreRefused) {
  TARGET_SETTINGS t = target({{"compiler", "gcc"}, {"options_add", "-DA\n-DB"}});
  EXPECT_EQ(
      script(t, SCRIPT_POSIX_SH),
      "ERROR: Line break in the build setting or path '-m32 -msse2 -mfpmath=sse -fshort-wchar -fno-strict-aliasing -fwrapv -O2 -g -flto -DA\n-DB'\n");
  t = target({{"compiler", "gcc"}}, "t\rmp");
  EXPECT_EQ(script(t, SCRIPT_POSIX_SH), "ERROR: Line break in the build setting or path 't\rmp'\n");
}

// Settings are read from a loaded project tree; errors go to the context's stream.
class TargetSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/kesl_target_XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    root_dir = dir;
    char here[4096];
    // Remembered because some tests move into root_dir.
    ASSERT_TRUE(getcwd(here, sizeof here));
    start_dir = here;
    context.diagnostics.set_stream(&out);
  }
  void TearDown() override {
    // Leaves root_dir before it is deleted.
    ASSERT_EQ(chdir(start_dir.c_str()), 0);
    std::system(("rm -rf '" + root_dir + "'").c_str());
  }
  // Nodes are kept until the fixture ends, so pointers from an earlier load() stay valid.
  PROJECT_SETTINGS* node(const std::string& name, const std::string& value = "") {
    nodes.push_back(std::make_unique<PROJECT_SETTINGS>(PROJECT_SETTINGS{name, value, {}}));
    return nodes.back().get();
  }
  // Builds project/name and, unless with_section is false, project/target_c, then loads it. It may
  // be called repeatedly in one test.
  bool load(std::initializer_list<std::pair<std::string, std::string>> target_entries,
            bool with_section = true) {
    // Without this a second load would still find the previous project first.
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
  // Declared before context and so destroyed after it, since the diagnostics are given its
  // address.
  std::ostringstream out;
  COMPILER_CONTEXT context;
  PROJECT_SETTINGS root;
  std::vector<std::unique_ptr<PROJECT_SETTINGS>> nodes;
};

TEST_F(TargetSettingsTest, MissingSectionAndRuntimePath) {
  EXPECT_FALSE(load({}, false));
  EXPECT_EQ(out.str(), "ERROR: section 'target_c' not found\n");
}

// A project whose settings are rejected leaves nothing behind: the folders are made only
// once every setting that stops the run is accepted.
TEST_F(TargetSettingsTest, RejectedSettingsCreateNoFolders) {
  struct ROW {
    std::initializer_list<std::pair<std::string, std::string>> entries;
    const char* error;
  };
  const ROW rows[] = {
      {{}, "ERROR: variable 'kesl_runtime' should contain runtime headers path\n"},
      {{{"kesl_runtime", "rt"}, {"codegen", "fats"}},
       "ERROR: codegen must be standard or fast, not 'fats'\n"},
      {{{"kesl_runtime", "rt"}, {"line_directives", "on"}, {"codegen", "fats"}},
       "ERROR: line_directives must be yes or no, not 'on'\n"},
  };
  ASSERT_EQ(chdir(root_dir.c_str()), 0);
  for (const ROW& row : rows) {
    out.str("");
    std::vector<std::pair<std::string, std::string>> entries(row.entries);
    entries.insert(entries.end(), {{"temp", "a/b"}, {"output", "o"}});
    root.children.clear();
    PROJECT_SETTINGS* project = node("project");
    PROJECT_SETTINGS* target = node("target_c");
    for (const auto& [k, v] : entries) target->children.push_back(node(k, v));
    project->children.push_back(target);
    root.children.push_back(project);
    context.settings_root = &root;
    EXPECT_FALSE(load_target_settings(context));
    EXPECT_EQ(out.str(), row.error);
    EXPECT_NE(std::system("test -e a || test -e o"), 0) << row.error;
  }
}

// A rejected build key is reported where the build starts, after the C files are made,
// and before anything is written: no folder appears. The keys are still read once, with
// the rest.
TEST_F(TargetSettingsTest, BuildKeysAreReadWithTheRest) {
  ASSERT_EQ(chdir(root_dir.c_str()), 0);
  EXPECT_TRUE(load({{"kesl_runtime", "rt"}, {"compiler", "icc"}, {"subsystem", "windows"}}));
  EXPECT_EQ(out.str(), "");
  const BUILD_SETTINGS& build = context.backend->target.build;
  EXPECT_EQ(build.error, "ERROR: Unknown compiler type 'icc'");
  EXPECT_TRUE(build.windows);
  EXPECT_FALSE(run_build(context));
  EXPECT_EQ(out.str(), "ERROR: Unknown compiler type 'icc'\n");
  EXPECT_NE(std::system("test -e tmp || test -e out"), 0);
}

TEST(ChoiceKeyTest, ValueDefaultAndRejection) {
  const CHOICE_KEY key{"mode", {"plain", "fancy"}, "ERROR: bad mode '"};
  PROJECT_SETTINGS given{"mode", "fancy", {}};
  PROJECT_SETTINGS wrong{"mode", "Fancy", {}};
  PROJECT_SETTINGS other{"other", "x", {}};
  struct ROW {
    std::vector<PROJECT_SETTINGS*> children;
    int chosen;
    const char* error;
  } rows[] = {
      {{&given}, 1, ""},
      {{&other}, 0, ""},                                  // absent: the first choice
      {{&wrong, &given}, -1, "ERROR: bad mode 'Fancy'"},  // the first entry counts
  };
  for (const ROW& row : rows) {
    PROJECT_SETTINGS section{"target_c", "", row.children};
    std::string error;
    EXPECT_EQ(read_choice(&section, key, &error), row.chosen);
    EXPECT_EQ(error, row.error);
  }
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
  // The folders appear with the build's first file, not when the settings load.
  EXPECT_NE(std::system("test -e tmp || test -e out"), 0);
}

// An empty folder is the folder kesl runs in, where every relative path starts: joining
// it with a file name must never give a path at the file-system root.
TEST_F(TargetSettingsTest, EmptyFoldersAreTheCurrentFolder) {
  ASSERT_EQ(chdir(root_dir.c_str()), 0);
  ASSERT_TRUE(load({{"kesl_runtime", "rt"}, {"temp", ""}, {"output", ""}, {"compiler", "gcc"}}));
  const TARGET_SETTINGS& t = context.backend->target;
  EXPECT_EQ(t.temp_dir, ".");
  EXPECT_EQ(t.output_dir, ".");
  BUILD_SCRIPT s;
  std::ostringstream errors;
  ASSERT_TRUE(make_build_script(t, {"m"}, SCRIPT_POSIX_SH, &s, errors)) << errors.str();
  EXPECT_EQ(s.path, "./build.sh");
  EXPECT_EQ(s.ninja_path, "./build.ninja");
  // Ninja would drop ".": the build file names the folder by its absolute path, so that
  // a module named "-x" reaches gcc as a path.
  char here[4096];
  ASSERT_TRUE(getcwd(here, sizeof here));
  EXPECT_NE(s.ninja_text.find("\nbuilddir = " + std::string(here) + "\n"), std::string::npos)
      << s.ninja_text;
  EXPECT_NE(s.ninja_text.find("\nbuild ./prog: link "), std::string::npos) << s.ninja_text;
  for (const char* at_root : {" /m.", " /_typeinfo.", " /prog", "\"/m."})
    EXPECT_EQ(s.ninja_text.find(at_root), std::string::npos) << at_root << "\n" << s.ninja_text;
}

// The commands false and true stand in the compiler's place, so only the exit status decides and
// no C file is needed. The middle case fails earlier: loading makes the folder t but not
// t/no/such, so the script cannot be written.
TEST_F(TargetSettingsTest, BuildFailuresAreReported) {
  ASSERT_EQ(chdir(root_dir.c_str()), 0);
  ASSERT_TRUE(load({{"kesl_runtime", "rt"}, {"exec", "false"}, {"temp", "t"}}));
  EXPECT_FALSE(run_build(context));
  EXPECT_EQ(out.str(), "ERROR: Compilation failed\n");
  out.str("");
  ASSERT_TRUE(load(
      {{"kesl_runtime", "rt"}, {"exec", "true"}, {"temp", "t"}, {"batch_name", "no/such/dir.sh"}}));
  EXPECT_FALSE(run_build(context));
  EXPECT_EQ(out.str(), "ERROR: Failed to create batch file \"t/no/such/dir.sh\"\n");
  out.str("");
  ASSERT_TRUE(load({{"kesl_runtime", "rt"}, {"exec", "true"}, {"temp", "t"}}));
  EXPECT_TRUE(run_build(context));
  EXPECT_EQ(out.str(), "");
}

// The Visual Studio presets' command compiles and links every time, and their link
// switches name the program: a zero status counts only when this run wrote it. The fake
// compiler writes the file its /OUT: argument names; `true` succeeds and makes nothing.
TEST_F(TargetSettingsTest, VisualStudioBuildMustWriteItsProgram) {
  ASSERT_EQ(chdir(root_dir.c_str()), 0);
  const std::string writes_program =
      "sh -c 'for a; do case $a in /OUT:*) : > \"${a#/OUT:}\";; esac; done' cl";
  struct ROW {
    std::string exec;
    bool built;
    const char* step;
  } rows[] = {
      {"true", false, "nothing made"},
      {writes_program, true, "program written"},
      {writes_program, true, "program written again"},
      {"true", false, "the program of the earlier build left as it was"},
  };
  for (const ROW& row : rows) {
    out.str("");
    ASSERT_TRUE(load({{"kesl_runtime", "rt"},
                      {"compiler", "vc80"},
                      {"pre_exec", ""},
                      {"exec", row.exec.c_str()}}));
    EXPECT_EQ(run_build(context), row.built) << row.step;
    EXPECT_EQ(out.str(), row.built ? "" : "ERROR: Compilation failed\n") << row.step;
  }
}

}  // namespace
