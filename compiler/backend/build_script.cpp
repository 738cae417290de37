#include "backend/build_script.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>

#include "backend/build_checks.h"
#include "backend/build_lock.h"
#include "backend/build_process.h"
#include "backend/generated_file.h"
#include "backend/ninja_file.h"
#include "backend/target_settings.h"
#include "semantic/compiler_context.h"

namespace {

// The parts of the command a preset supplies. T temporary directory, O output directory,
// N program name, S subsystem switch, R runtime header directory.
struct PRESET_TEXTS {
  std::string pre_exec, exec, options, include, link, system_libraries;
  std::string link_options;    // the link's options after its inputs, for the Ninja build
  std::string script_setup;    // shell lines the script runs before Ninja
  std::string program_suffix;  // of the linked file in the Ninja build
  std::vector<std::string> side_outputs;  // suffixes of the files the link writes beside it
  std::vector<std::string> link_files;    // read by the link: it runs again when one changes
};

// A batch line expands `%NAME%` and `%1` even inside double quotes; `%%` is one `%`.
std::string batch_text(const std::string& path) {
  std::string text;
  for (char c : path) text += c == '%' ? std::string("%%") : std::string(1, c);
  return text;
}

struct SCRIPT_SYNTAX {
  SCRIPT_FORM form;
  char separator;
  // Quotes a path for the command line: double quotes in the batch, single quotes for
  // the shell so that no character of a path can run anything. A batch path never holds
  // a quote or a line break (batch_problem refuses them), which double quotes cannot hold.
  std::string quote(const std::string& path) const {
    if (form == SCRIPT_WINDOWS_BATCH) return "\"" + batch_text(path) + "\"";
    std::string quoted = "'";
    for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
  }
  // A path written as a word of its own: the batch's C files stay unquoted, as the
  // Windows tools have always been given them, unless a character would split the word
  // or start another command there.
  std::string word(const std::string& path) const {
    if (form == SCRIPT_WINDOWS_BATCH && path.find_first_of(" \t&|<>^(),;=") == std::string::npos)
      return batch_text(path);
    return quote(path);
  }
  std::string join(const std::string& directory, const std::string& name) const {
    return directory + separator + name;
  }
};

// Every path goes through the script's quoting: the batch's double quotes (the form the
// Windows tools read) or, for the POSIX script this host runs with sh, single quotes, in
// which `$(...)` and backquotes stay text.
PRESET_TEXTS visual_studio_preset(const std::string& version, const TARGET_SETTINGS& t,
                                  const SCRIPT_SYNTAX& syntax, const std::string& subsystem) {
  const std::string& T = t.temp_dir;
  const std::string& O = t.output_dir;
  const std::string& N = t.program_name;
  std::string sep(1, syntax.separator);
  PRESET_TEXTS p;
  p.pre_exec = "\"%VS" + version + "COMNTOOLS%vsvars32.bat\"";
  p.exec = "cl.exe";
  p.options = "/O2 /GL /D \"WIN32\" /D \"NDEBUG\" /D \"_CONSOLE\" /FD /EHsc /MT /Zp1 /Fo" +
              syntax.quote(T + sep + sep) + " /Fd" + syntax.quote(T + sep + "vc.pdb") +
              " /W3 /nologo /Wp64 /Zi /TC";
  p.include = "/I " + syntax.quote(t.runtime_dir);
  p.link = "/link /OUT:" + syntax.quote(O + sep + N + ".exe") +
           " /PDB:" + syntax.quote(O + sep + N + ".pdb") + " " + subsystem + " /MACHINE:X86";
  for (const std::string& dir : t.build.library_paths) p.link += " /LIBPATH:" + syntax.quote(dir);
  return p;
}

// Where the link goes and what it needs after the inputs: the defined symbol that tells
// the runtime's entry a window program has no arguments, and the library folders.
void set_link(const TARGET_SETTINGS& t, const SCRIPT_SYNTAX& syntax, bool windows,
              PRESET_TEXTS* p) {
  // The runtime's entry gives a window program an empty argument array when the link
  // defines this symbol.
  auto add = [&](const std::string& option) {
    p->link_options += (p->link_options.empty() ? "" : " ") + option;
  };
  if (windows) add("-Wl,--defsym=__kesl_subsystem_windows=1");
  for (const std::string& dir : t.build.library_paths) add("-L" + syntax.quote(dir));
  p->link = "-o " + syntax.quote(syntax.join(t.output_dir, t.program_name));
  if (!p->link_options.empty()) p->link += " " + p->link_options;
}

// gcc for the 32-bit target: SSE arithmetic, so that float and double values are rounded
// to their own width wherever the optimiser keeps them (in x87 registers they would be
// wider, with results that change with inlining); UTF-16 wide literals; no strict
// aliasing, because generated code views typed pairs through __kesl_ref_t; wrapping
// integer arithmetic, the language's two's complement ints (abs of the most negative int
// is itself). The release build optimises across modules at the link, which runs on
// every core; the debug build compiles without optimisation and links plainly, the
// quickest rebuild. libstdc++ and libm come last, after the runtime library.
PRESET_TEXTS gcc_preset(const TARGET_SETTINGS& t, const SCRIPT_SYNTAX& syntax, bool windows,
                        bool debug) {
  PRESET_TEXTS p;
  p.exec = "gcc";
  p.options = "-m32 -msse2 -mfpmath=sse -fshort-wchar -fno-strict-aliasing -fwrapv";
  p.options += debug ? " -O0 -g" : " -O2 -g -flto";
  if (!debug) p.link_options = "-flto=auto";
  p.include = "-I" + syntax.quote(t.runtime_dir);
  set_link(t, syntax, windows, &p);
  p.system_libraries = " -lstdc++ -lm";
  return p;
}

// tcc for the 32-bit target (Debian's i386-tcc), which has no 16-bit wchar_t: kesl writes
// text literals as arrays of UTF-16 units for it. Its warnings about the generated
// code's pointer conversions are silenced. The runtime library is gcc's C++, so the link
// takes the libstdc++ that gcc's 32-bit driver names.
PRESET_TEXTS tcc_preset(const TARGET_SETTINGS& t, const SCRIPT_SYNTAX& syntax, bool windows) {
  PRESET_TEXTS p;
  p.exec = "i386-tcc";
  p.options = "-g -w";
  p.include = "-I" + syntax.quote(t.runtime_dir);
  set_link(t, syntax, windows, &p);
  p.system_libraries = " \"$(gcc -m32 -print-file-name=libstdc++.so)\" -lm";
  return p;
}

// A path kesl composes for a command: a relative one that starts with '-' or '@' is made
// absolute so that it cannot be taken for an option, nor for a response file whose text
// the compiler would read as more arguments (gcc, tcc and emcc read `@FILE` so; Ninja
// drops a "./" prefix).
std::string argument_path(const std::string& path) {
  if (path.empty() || (path[0] != '-' && path[0] != '@')) return path;
  char here[4096];
  if (!::getcwd(here, sizeof here)) return "./" + path;
  return std::string(here) + "/" + path;
}

// Whether Ninja reads `path` as the folder it runs in: it drops "." components and
// resolves "name/..", so with such a temp folder the C file of a module named "-x" would
// reach the compile as "-x.kesl.c", an option.
bool is_current_folder_for_ninja(const std::string& path) {
  if (path.empty() || path[0] == '/') return false;
  int depth = 0;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = std::min(path.find('/', start), path.size());
    std::string component = path.substr(start, end - start);
    if (component == "..")
      --depth;
    else if (!component.empty() && component != ".")
      ++depth;
    if (depth < 0) return false;
    start = end + 1;
  }
  return depth == 0;
}

// The temp folder as the Ninja build names it: made absolute when it starts with '-' or
// '@' or Ninja would drop it (see above), so that no object or C file reads as an option
// or a response file.
std::string ninja_folder(const std::string& path) {
  if (!is_current_folder_for_ninja(path)) return argument_path(path);
  char here[4096];
  if (!::getcwd(here, sizeof here)) return path;
  return here;
}

bool file_exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A `lib` entry is a file (an archive, an object, a C source) or a linker option such as
// -lGL: only an entry that names an existing file is a path, kept from reading as an option.
std::string library_argument(const std::string& lib) {
  return file_exists(lib) ? argument_path(lib) : lib;
}

// Emscripten reads an --embed-file argument as SRC@DST where it holds an `@`, and `@@` as
// one `@` of a path: a file is packed at its own path, whatever its name holds.
std::string embedded_file_argument(const std::string& path) {
  std::string argument;
  for (char c : path) argument += c == '@' ? std::string("@@") : std::string(1, c);
  return argument;
}

// Emscripten for the web (wasm32, whose pointers are 32 bits wide like the native
// target's): Emscripten's C library has a 32-bit wchar_t, so text literals are arrays of
// UTF-16 units, as for tcc. The link writes the page NAME.html beside the NAME.js and
// NAME.wasm it loads, which also run under node: the runtime folder's pre-js gives them
// byte-exact standard streams, its library turns the stack check into the stack-overflow
// report, and the runtime ends the program at its exit status (EXIT_RUNTIME). The debug
// build keeps Emscripten's run-time assertions. Warnings are silenced, as for tcc: clang's
// about the generated C (the header's deliberate packing, doubled parentheses) say nothing
// about the program. A division by zero traps in WebAssembly, except where clang sees the
// zero and would fold the undefined quotient away: the divisor check plants the trap there
// too.
//
// For a page that runs from a file URL, `single_file = yes;` puts the module and the
// script into NAME.html (browsers fetch nothing beside a page opened as a file); `embed`
// names files the program opens (shaders, data), packed into the module at their path;
// `web_page` replaces the runtime's page template.
PRESET_TEXTS emcc_preset(const TARGET_SETTINGS& t, const SCRIPT_SYNTAX& syntax) {
  const BUILD_SETTINGS& build = t.build;
  PRESET_TEXTS p;
  p.exec = "emcc";
  p.options =
      "-fno-strict-aliasing -fwrapv -w -fsanitize=integer-divide-by-zero "
      "-fsanitize-trap=integer-divide-by-zero";
  // As for gcc, the release build optimises across modules at the link (the engine's
  // small vector functions are inlined into the game's: 2.5 times the frame rate).
  p.options += build.debug ? " -O0 -g" : " -O2 -flto";
  p.include = "-I" + syntax.quote(t.runtime_dir);
  auto runtime_file = [&](const std::string& name) {
    p.link_files.push_back(syntax.join(t.runtime_dir, name));
    return syntax.quote(p.link_files.back());
  };
  // MINIFY_HTML=0: the page would go through htmlmin, which Debian does not package.
  p.link_options =
      "-sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1 -sSTACK_OVERFLOW_CHECK=2 -sMINIFY_HTML=0";
  p.link_options += " --pre-js " + runtime_file("kesl_web_pre.js");
  // wasm-ld has no --defsym: a window program's empty arguments come from its own pre-js.
  if (build.windows) p.link_options += " --pre-js " + runtime_file("kesl_web_window.js");
  p.link_options += " --js-library " + runtime_file("kesl_web_library.js");
  if (!build.web_page) {
    p.link_options += " --shell-file " + runtime_file("kesl_web_shell.html");
  } else {
    p.link_files.push_back(*build.web_page);
    p.link_options += " --shell-file " + syntax.quote(argument_path(*build.web_page));
  }
  for (const std::string& file : build.embedded_files) {
    p.link_files.push_back(file);
    p.link_options += " --embed-file " + syntax.quote(embedded_file_argument(argument_path(file)));
  }
  if (build.single_file) p.link_options += " -sSINGLE_FILE=1";
  for (const std::string& dir : build.library_paths) p.link_options += " -L" + syntax.quote(dir);
  // emcc runs its JavaScript optimiser under node, which finds Debian's acorn here.
  p.script_setup = "NODE_PATH=\"${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs\"; export NODE_PATH\n";
  p.program_suffix = ".html";
  if (!build.single_file) p.side_outputs = {".js", ".wasm"};
  return p;
}

// The gcc, tcc and emcc presets' script: Ninja on the build file beside it, silent on success (even
// when there is nothing to do); Ninja's report of a failed compile, with the compiler's
// messages, goes to standard error, as gcc's own messages did.
bool make_ninja_build(const TARGET_SETTINGS& t, const std::vector<std::string>& modules,
                      const PRESET_TEXTS& preset, const std::string& exec,
                      const std::string& options, const std::string& pre_exec,
                      const SCRIPT_SYNTAX& syntax, BUILD_SCRIPT* script, std::ostream& errors) {
  NINJA_BUILD build;
  std::string temp = ninja_folder(t.temp_dir);
  // tcc defines __BASE_FILE__ as the C file's path in double quotes, unescaped: with a
  // quote in the path every compile fails on tcc's own definition.
  if (t.build.compiler == "tcc" && temp.find('"') != std::string::npos) {
    errors << "ERROR: tcc cannot compile the C files in '" << temp
           << "', whose path holds a double quote" << std::endl;
    return false;
  }
  build.object_dir = temp;
  build.source_dir = temp;
  build.units = modules;
  build.units.push_back("_typeinfo");
  build.launcher = t.build.launcher;
  build.compiler = exec;
  build.options = options;
  build.include = preset.include;
  // The link's -o value is an argument too: gcc would read `-o @out/prog` as the
  // arguments of the file out/prog.
  build.program = argument_path(syntax.join(t.output_dir, t.program_name)) + preset.program_suffix;
  script->program = build.program;
  for (const std::string& suffix : preset.side_outputs)
    build.side_outputs.push_back(syntax.join(t.output_dir, t.program_name) + suffix);
  build.link_options = preset.link_options;
  for (const std::string& lib : t.build.libraries) {
    build.libraries += (build.libraries.empty() ? "" : " ") + syntax.quote(library_argument(lib));
    if (file_exists(lib)) build.library_files.push_back(lib);
  }
  build.system_libraries = preset.system_libraries;
  build.library_files.insert(build.library_files.end(), preset.link_files.begin(),
                             preset.link_files.end());
  // gcc's lists name the C file in the temp folder first (tcc writes another form).
  if (t.build.compiler == "gcc")
    for (char c : temp)
      build.drop_listed_source |= !ninja_lists_as_is(static_cast<unsigned char>(c));
  std::string bad;
  if (!make_ninja_file(build, &script->ninja_text, &bad)) {
    errors << "ERROR: Line break in the build setting or path '" << bad << "'" << std::endl;
    return false;
  }
  script->ninja_path = syntax.join(t.temp_dir, "build.ninja");
  script->text = "#!/bin/sh\n";
  if (!pre_exec.empty()) script->text += pre_exec + " > /dev/null\n";
  script->text += preset.script_setup;
  script->text +=
      "report=$(ninja --quiet -f " + syntax.quote(argument_path(script->ninja_path)) +
      " 2>&1)\n"
      "status=$?\n"
      "case $report in ''|'ninja: no work to do.') ;; *) printf '%s\\n' \"$report\" >&2 ;; esac\n"
      "exit $status\n";
  return true;
}

// The first path or name the batch would have to hold that holds a double quote (no
// Windows file name does, and none can be quoted in a batch line) or a line break (which
// would end the command and start another); empty when there is none.
std::string batch_problem(const TARGET_SETTINGS& t, const std::vector<std::string>& modules) {
  std::vector<std::string> names = {t.temp_dir, t.output_dir, t.program_name, t.runtime_dir};
  names.insert(names.end(), t.build.library_paths.begin(), t.build.library_paths.end());
  names.insert(names.end(), t.build.libraries.begin(), t.build.libraries.end());
  names.insert(names.end(), modules.begin(), modules.end());
  for (const std::string& name : names)
    if (name.find_first_of("\"\r\n") != std::string::npos) return name;
  return "";
}

}  // namespace

bool make_build_script(const TARGET_SETTINGS& t, const std::vector<std::string>& modules,
                       SCRIPT_FORM form, BUILD_SCRIPT* script, std::ostream& errors) {
  SCRIPT_SYNTAX syntax{form, form == SCRIPT_WINDOWS_BATCH ? '\\' : '/'};
  const BUILD_SETTINGS& settings = t.build;
  if (!settings.error.empty()) {
    errors << settings.error << std::endl;
    return false;
  }
  const std::string& compiler = settings.compiler;
  std::string subsystem_switch = settings.windows ? "/SUBSYSTEM:WINDOWS" : "/SUBSYSTEM:CONSOLE";
  PRESET_TEXTS preset;
  bool ninja = compiler == "gcc" || compiler == "tcc" || compiler == "emcc";
  if (compiler == "vc70" || compiler == "vc71" || compiler == "vc80")
    preset = visual_studio_preset(compiler.substr(2), t, syntax, subsystem_switch);
  else if (compiler == "gcc")
    preset = gcc_preset(t, syntax, settings.windows, settings.debug);
  else if (compiler == "tcc")
    preset = tcc_preset(t, syntax, settings.windows);
  else if (compiler == "emcc")
    preset = emcc_preset(t, syntax);
  std::string pre_exec = settings.pre_exec.value_or(preset.pre_exec);
  std::string exec = settings.exec.value_or(preset.exec);
  std::string options = settings.options.value_or(preset.options);
  if (!settings.options_add.empty()) options += " " + settings.options_add;
  std::string batch_name =
      settings.batch_name.value_or(form == SCRIPT_WINDOWS_BATCH ? "build.bat" : "build.sh");
  script->path = syntax.join(t.temp_dir, batch_name);
  script->ninja_path.clear();
  script->ninja_text.clear();
  script->program.clear();
  script->links_every_run = false;
  if (!ninja && !compiler.empty()) {
    script->program = syntax.join(t.output_dir, t.program_name) + ".exe";
    script->links_every_run = true;
  }
  if (ninja && form == SCRIPT_POSIX_SH)
    return make_ninja_build(t, modules, preset, exec, options, pre_exec, syntax, script, errors);

  if (form == SCRIPT_WINDOWS_BATCH) {
    std::string bad = batch_problem(t, modules);
    if (!bad.empty()) {
      errors << "ERROR: Quote or line break in the path or name '" << bad
             << "', which a batch file cannot hold" << std::endl;
      return false;
    }
  }
  auto file = [&](const std::string& name) {
    if (form == SCRIPT_WINDOWS_BATCH) return syntax.word(syntax.join(t.temp_dir, name));
    return syntax.quote(syntax.join(argument_path(t.temp_dir), name));
  };
  std::string command = exec + " " + options + " " + preset.include;
  for (const std::string& module : modules) command += " " + file(module + ".c");
  command += " " + file("_typeinfo.c");
  command += " " + preset.link;
  for (const std::string& lib : settings.libraries)
    command += " " + syntax.quote(form == SCRIPT_WINDOWS_BATCH ? lib : library_argument(lib));
  command += preset.system_libraries;

  if (form == SCRIPT_WINDOWS_BATCH) {
    script->text = "@echo off\n";
    if (!pre_exec.empty()) script->text += "call " + pre_exec + " > nul\n";
  } else {
    script->text = "#!/bin/sh\n";
    if (!pre_exec.empty()) script->text += pre_exec + " > /dev/null\n";
  }
  script->text += command + "\n";
  return true;
}

namespace {

// Writes the run's C files, each into its folder under the temporary directory (a module
// named "m/m0.kesl" writes temp/m/m0.kesl.c). False after naming the first file that
// could not be written.
bool write_pending_files(COMPILER_CONTEXT& context, const std::vector<GENERATED_FILE>& files) {
  for (const GENERATED_FILE& file : files) {
    size_t folder_end = file.path.find_last_of('/');
    if (folder_end != std::string::npos) create_directories(file.path.substr(0, folder_end));
    if (!write_generated_file(file)) {
      if (!file.module.empty()) context.set_info(file.module);
      context.diagnostics.set("name", file.path);
      context.diagnostics.report(DIAG_KSL1010, -1);
      return false;
    }
  }
  return true;
}

}  // namespace

bool run_build(COMPILER_CONTEXT& context) {
  if (!context.backend || !context.backend->target_loaded) return false;
  BACKEND_STATE& state = *context.backend;
  std::string program = path_join(state.target.output_dir, state.target.program_name);
  if (const MODULE* source = source_under_program(context, program)) {
    context.out() << "ERROR: The program \"" << program
                  << "\" would overwrite the source of module '" << source->display_name << "'"
                  << std::endl;
    return false;
  }
  BUILD_SCRIPT script;
  if (!make_build_script(state.target, state.generated_modules, SCRIPT_POSIX_SH, &script,
                         context.out()))
    return false;
  std::string clash = build_file_clash(state, script);
  if (!clash.empty()) {
    context.out() << clash << std::endl;
    return false;
  }
  // Every check has passed: only now do the folders and files appear, while this run
  // holds the temp folder's lock.
  create_directories(state.target.temp_dir);
  create_directories(state.target.output_dir);
  lock_temp_folder(state.target.temp_dir);
  if (!write_pending_files(context, state.pending_files)) return false;
  if (!write_if_changed(script.path, script.text)) {
    context.out() << "ERROR: Failed to create batch file \"" << script.path << "\"" << std::endl;
    return false;
  }
  if (!script.ninja_path.empty() && !write_if_changed(script.ninja_path, script.ninja_text)) {
    context.out() << "ERROR: Failed to create build file \"" << script.ninja_path << "\""
                  << std::endl;
    return false;
  }
  context.out().flush();
  SCRIPT_SYNTAX shell{SCRIPT_POSIX_SH, '/'};
  std::string command = "sh " + shell.quote(argument_path(script.path));
  FILE_STAMP before = stamp_of(script.program);
  if (run_build_process(command) != 0) {
    context.out() << "ERROR: Compilation failed" << std::endl;
    return false;
  }
  std::string problem = program_problem(state, script, before);
  if (!problem.empty()) {
    std::cerr << "kesl: " << problem << " although its commands succeeded" << std::endl;
    context.out() << "ERROR: Compilation failed" << std::endl;
    return false;
  }
  return true;
}
