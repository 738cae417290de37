#include "backend/build_script.h"

#include <cstdlib>
#include <fstream>

#include "semantic/compiler_context.h"
#include "semantic/project_settings.h"

namespace {

// The parts of the command a preset supplies. T temporary directory, O output directory,
// N program name, S subsystem switch, R runtime header directory.
struct PRESET_TEXTS {
  std::string pre_exec, exec, options, include, link, system_libraries;
};

struct SCRIPT_SYNTAX {
  SCRIPT_FORM form;
  char separator;
  // Quotes a path for the command line: double quotes in the batch, single quotes for
  // the shell so that no character of a path can run anything.
  std::string quote(const std::string& path) const {
    if (form == SCRIPT_WINDOWS_BATCH) return "\"" + path + "\"";
    std::string quoted = "'";
    for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
  }
  std::string join(const std::string& directory, const std::string& name) const {
    return directory + separator + name;
  }
};

std::vector<std::string> values_of(const PROJECT_SETTINGS* section, const std::string& key) {
  std::vector<std::string> values;
  for (const PROJECT_SETTINGS* child : section->children)
    if (child->name == key) values.push_back(child->value);
  return values;
}

PRESET_TEXTS visual_studio_preset(const std::string& version, const TARGET_SETTINGS& t,
                                  const SCRIPT_SYNTAX& syntax, const std::string& subsystem) {
  const std::string& T = t.temp_dir;
  const std::string& O = t.output_dir;
  const std::string& N = t.program_name;
  std::string sep(1, syntax.separator);
  PRESET_TEXTS p;
  p.pre_exec = "\"%VS" + version + "COMNTOOLS%vsvars32.bat\"";
  p.exec = "cl.exe";
  p.options = "/O2 /GL /D \"WIN32\" /D \"NDEBUG\" /D \"_CONSOLE\" /FD /EHsc /MT /Zp1 /Fo\"" + T +
              sep + sep + "\" /Fd\"" + T + sep + "vc.pdb\" /W3 /nologo /Wp64 /Zi /TC";
  p.include = "/I \"" + t.runtime_dir + "\"";
  p.link = "/link /OUT:\"" + O + sep + N + ".exe\" /PDB:\"" + O + sep + N + ".pdb\" " + subsystem +
           " /MACHINE:X86";
  for (const std::string& dir : values_of(t.section, "lib_path")) p.link += " /LIBPATH:\"" + dir + "\"";
  return p;
}

// gcc for the 32-bit target: UTF-16 wide literals; no strict aliasing, because generated
// code views typed pairs through __kesl_ref_t; wrapping integer arithmetic, the
// language's two's complement ints (abs of the most negative int is itself). libstdc++
// and libm come last, after the runtime library that needs them.
PRESET_TEXTS gcc_preset(const TARGET_SETTINGS& t, const SCRIPT_SYNTAX& syntax, bool windows) {
  PRESET_TEXTS p;
  p.exec = "gcc";
  p.options = "-m32 -fshort-wchar -fno-strict-aliasing -fwrapv -O2 -g";
  p.include = "-I" + syntax.quote(t.runtime_dir);
  p.link = "-o " + syntax.quote(syntax.join(t.output_dir, t.program_name));
  // The runtime's entry gives a window program an empty argument array when the link
  // defines this symbol.
  if (windows) p.link += " -Wl,--defsym=__kesl_subsystem_windows=1";
  for (const std::string& dir : values_of(t.section, "lib_path")) p.link += " -L" + syntax.quote(dir);
  p.system_libraries = " -lstdc++ -lm";
  return p;
}

}  // namespace

bool make_build_script(const TARGET_SETTINGS& t, const std::vector<std::string>& modules,
                       SCRIPT_FORM form, BUILD_SCRIPT* script, std::ostream& errors) {
  SCRIPT_SYNTAX syntax{form, form == SCRIPT_WINDOWS_BATCH ? '\\' : '/'};
  const PROJECT_SETTINGS* section = t.section;
  std::string compiler = setting_value(section, "compiler", "");
  std::string compilation = setting_value(section, "compilationType", "multiple");
  if (compilation != "multiple" && compilation != "single") {
    errors << "ERROR: Unknown compilation type '" << compilation << "'" << std::endl;
    return false;
  }
  std::string subsystem = setting_value(section, "subsystem", "console");
  if (subsystem != "console" && subsystem != "windows") {
    errors << "ERROR: Unknown subsytem '" << subsystem << "'" << std::endl;
    return false;
  }
  std::string subsystem_switch = subsystem == "console" ? "/SUBSYSTEM:CONSOLE" : "/SUBSYSTEM:WINDOWS";
  PRESET_TEXTS preset;
  if (compiler == "vc70" || compiler == "vc71" || compiler == "vc80") {
    preset = visual_studio_preset(compiler.substr(2), t, syntax, subsystem_switch);
  } else if (compiler == "gcc") {
    preset = gcc_preset(t, syntax, subsystem == "windows");
  } else if (!compiler.empty()) {
    errors << "ERROR: Unknown compiler type '" << compiler << "'" << std::endl;
    return false;
  }
  std::string pre_exec = setting_value(section, "pre_exec", preset.pre_exec);
  std::string exec = setting_value(section, "exec", preset.exec);
  std::string options = setting_value(section, "options", preset.options);
  std::string batch_name =
      setting_value(section, "batch_name", form == SCRIPT_WINDOWS_BATCH ? "build.bat" : "build.sh");

  auto file = [&](const std::string& name) {
    std::string path = syntax.join(t.temp_dir, name);
    return form == SCRIPT_WINDOWS_BATCH ? path : syntax.quote(path);
  };
  std::string command = exec + " " + options + " " + preset.include;
  for (const std::string& module : modules) command += " " + file(module + ".c");
  command += " " + file("_typeinfo.c");
  command += " " + preset.link;
  for (const std::string& lib : values_of(section, "lib")) command += " " + syntax.quote(lib);
  command += preset.system_libraries;

  script->path = syntax.join(t.temp_dir, batch_name);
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

bool run_build(COMPILER_CONTEXT& context) {
  if (!context.backend || !context.backend->target_loaded) return false;
  BACKEND_STATE& state = *context.backend;
  BUILD_SCRIPT script;
  if (!make_build_script(state.target, state.generated_modules, SCRIPT_POSIX_SH, &script, context.out()))
    return false;
  {
    std::ofstream out(script.path, std::ios::trunc);
    if (!out) {
      context.out() << "ERROR: Failed to create batch file \"" << script.path << "\"" << std::endl;
      return false;
    }
    out << script.text;
  }
  context.out().flush();
  SCRIPT_SYNTAX shell{SCRIPT_POSIX_SH, '/'};
  std::string command = "sh " + shell.quote(script.path);
  if (std::system(command.c_str()) != 0) {
    context.out() << "ERROR: Compilation failed" << std::endl;
    return false;
  }
  return true;
}
