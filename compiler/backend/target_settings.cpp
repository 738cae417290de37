#include "backend/target_settings.h"

#include <sys/stat.h>

#include "backend/backend_state.h"
#include "semantic/compiler_context.h"
#include "semantic/project_settings.h"

void create_directories(const std::string& path) {
  for (size_t i = 0; i < path.size(); ++i)
    if (path[i] == '/' || path[i] == '\\') ::mkdir(path.substr(0, i).c_str(), 0777);
  ::mkdir(path.c_str(), 0777);
}

bool load_target_settings(COMPILER_CONTEXT& context) {
  if (!context.backend) context.backend = make_backend_state();
  BACKEND_STATE& state = *context.backend;
  TARGET_SETTINGS& target = state.target;
  state.target_loaded = false;
  target.section = find_setting(context.settings_root, "project/target_c");
  if (!target.section) {
    context.out() << "ERROR: section 'target_c' not found" << std::endl;
    return false;
  }
  state.generated_modules.clear();
  state.releases = RELEASE_ANALYSIS{};  // its methods are those of this run's model
  target.program_name = setting_value(context.settings_root, "project/name", "");
  target.temp_dir = setting_value(target.section, "temp", "tmp");
  target.output_dir = setting_value(target.section, "output", "out");
  create_directories(target.temp_dir);
  create_directories(target.output_dir);
  target.runtime_dir = setting_value(target.section, "kesl_runtime", "");
  if (target.runtime_dir.empty()) {
    context.out() << "ERROR: variable 'kesl_runtime' should contain runtime headers path"
                  << std::endl;
    return false;
  }
  std::string line_directives = setting_value(target.section, "line_directives", "no");
  if (line_directives != "yes" && line_directives != "no") {
    context.out() << "ERROR: line_directives must be yes or no, not '" << line_directives << "'"
                  << std::endl;
    return false;
  }
  target.line_directives = line_directives == "yes";
  // tcc's and Emscripten's wchar_t are 32 bits wide: their literals are written as units.
  std::string compiler = setting_value(target.section, "compiler", "");
  target.text_as_units = compiler == "tcc" || compiler == "emcc";
  std::string codegen = setting_value(target.section, "codegen", "standard");
  if (codegen != "standard" && codegen != "fast") {
    context.out() << "ERROR: codegen must be standard or fast, not '" << codegen << "'"
                  << std::endl;
    return false;
  }
  target.fast_code = codegen == "fast";
  state.target_loaded = true;
  return true;
}
