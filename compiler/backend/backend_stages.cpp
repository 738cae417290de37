#include "backend/backend_stages.h"

#include <optional>
#include <sstream>

#include "backend/generated_file.h"
#include "backend/module_writer.h"
#include "backend/target_settings.h"
#include "backend/type_info_writer.h"
#include "semantic/compiler_context.h"

// The type-information file's name in the temporary directory, without extension.
constexpr const char* TYPE_INFO_STEM = "_typeinfo";

std::string module_file_stem(const std::string& module_name) {
  static const std::string RESERVED = "__kesl_";
  if (module_name == TYPE_INFO_STEM) return RESERVED + TYPE_INFO_STEM;
  std::string stem;
  size_t start = 0;
  for (;;) {
    size_t end = module_name.find('/', start);
    std::string component = module_name.substr(start, end - start);
    if (component == "..")
      component = RESERVED + "up";
    else if (component.empty() && start == 0 && end != std::string::npos)
      component = RESERVED + "root";
    else if (component.starts_with(RESERVED))
      component = RESERVED + component;
    stem += component;
    if (end == std::string::npos) return stem;
    stem += '/';
    start = end + 1;
  }
}

std::string module_file_path(const COMPILER_CONTEXT& context, const MODULE& module) {
  return path_join(context.backend->target.temp_dir, module_file_stem(module.display_name) + ".c");
}

// Puts a generated file's text in place (untouched when it already holds that text, so
// the native build skips it); on failure names the file in *file for the report.
static bool store_output(const std::string& path, const std::ostringstream& text,
                         std::string* file) {
  if (write_if_changed(path, text.str())) return true;
  if (file) *file = path;
  return false;
}

bool load_target_settings(COMPILER_CONTEXT& context) {
  if (!context.backend) context.backend = make_backend_state();
  BACKEND_STATE& state = *context.backend;
  state.target_loaded = false;
  state.generated_modules.clear();
  state.releases = RELEASE_ANALYSIS{};  // its methods are those of this run's model
  state.target = TARGET_SETTINGS{};
  if (!resolve_target_settings(context.settings_root, &state.target, context.out())) return false;
  create_directories(state.target.temp_dir);
  create_directories(state.target.output_dir);
  state.target_loaded = true;
  return true;
}

// The writers need loaded target settings; without them nothing is written.
static bool target_ready(const COMPILER_CONTEXT& context) {
  return context.backend && context.backend->target_loaded;
}

bool write_module(COMPILER_CONTEXT& context, MODULE& module, std::string* file) {
  if (!target_ready(context)) return false;
  BACKEND_STATE& state = *context.backend;
  std::ostringstream out;
  EMIT_CONTEXT emit;
  C_GENERATOR generator(context, out, emit, state.target, &state.releases);
  std::string path = module_file_path(context, module);
  // _typeinfo.c holds only tables, so only module files carry directives.
  std::optional<LINE_DIRECTIVES> directives;
  if (state.target.line_directives) {
    directives.emplace(module.source_path, path);
    generator.line_directives = &*directives;
  }
  MODULE_WRITER(generator).write(module);
  // A short-form module is named after its source path, so "m/m0.kesl" writes
  // temp/m/m0.kesl.c: the folders under temp come first.
  size_t folder_end = path.find_last_of("/\\");
  if (folder_end != std::string::npos) create_directories(path.substr(0, folder_end));
  if (!store_output(path, out, file)) return false;
  state.type_info.insert(emit.declared_types.begin(), emit.declared_types.end());
  state.generated_modules.push_back(module_file_stem(module.display_name));
  return true;
}

bool write_type_info(COMPILER_CONTEXT& context, std::string* file) {
  if (!target_ready(context)) return false;
  BACKEND_STATE& state = *context.backend;
  std::ostringstream out;
  EMIT_CONTEXT emit;
  C_GENERATOR generator(context, out, emit, state.target, &state.releases);
  write_type_info_text(generator, state.type_info);
  return store_output(path_join(state.target.temp_dir, std::string(TYPE_INFO_STEM) + ".c"), out,
                      file);
}
