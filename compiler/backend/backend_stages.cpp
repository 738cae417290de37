#include "backend/backend_stages.h"

#include <optional>
#include <sstream>

#include "backend/generated_file.h"
#include "backend/module_writer.h"
#include "backend/ninja_file.h"
#include "backend/target_settings.h"
#include "backend/type_info_writer.h"
#include "semantic/compiler_context.h"

// The type-information file's name in the temporary directory, without extension.
constexpr const char* TYPE_INFO_STEM = "_typeinfo";

namespace {

// The characters of a name component that Ninja cannot list are written as %XX, and '%'
// itself as %25, so that two names never meet in one file.
std::string listable_component(const std::string& component) {
  static const char HEX[] = "0123456789ABCDEF";
  std::string listable;
  for (char c : component) {
    auto byte = static_cast<unsigned char>(c);
    if (c != '%' && ninja_lists_as_is(byte)) {
      listable += c;
      continue;
    }
    listable += '%';
    listable += HEX[byte >> 4];
    listable += HEX[byte & 15];
  }
  return listable;
}

}  // namespace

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
    stem += listable_component(component);
    if (end == std::string::npos) return stem;
    stem += '/';
    start = end + 1;
  }
}

std::string module_file_path(const COMPILER_CONTEXT& context, const MODULE& module) {
  return path_join(context.backend->target.temp_dir, module_file_stem(module.display_name) + ".c");
}

// Holds a generated file's text for the build to write once the whole compile has
// succeeded (run_build).
static void hold_output(BACKEND_STATE& state, std::string path, const std::ostringstream& text,
                        std::string module = "") {
  state.pending_files.push_back({std::move(path), text.str(), std::move(module)});
}

bool load_target_settings(COMPILER_CONTEXT& context) {
  if (!context.backend) context.backend = make_backend_state();
  BACKEND_STATE& state = *context.backend;
  state.target_loaded = false;
  state.generated_modules.clear();
  state.pending_files.clear();
  state.spill = TEXT_SPILL::open();
  state.releases = RELEASE_ANALYSIS{};  // its methods are those of this run's model
  state.effects = EFFECT_ANALYSIS{};
  state.target = TARGET_SETTINGS{};
  // The folders are made by run_build, with the first file written.
  if (!resolve_target_settings(context.settings_root, &state.target, context.out())) return false;
  state.target_loaded = true;
  return true;
}

// The writers need loaded target settings; without them nothing is written.
static bool target_ready(const COMPILER_CONTEXT& context) {
  return context.backend && context.backend->target_loaded;
}

// Writes the module's C text to `out`; the types it declared go to *declared.
static void generate_module(COMPILER_CONTEXT& context, MODULE& module, const std::string& path,
                            std::ostream& out, TYPE_KEY_SET* declared) {
  BACKEND_STATE& state = *context.backend;
  EMIT_CONTEXT emit;
  C_GENERATOR generator(context, out, emit, state.target, &state.releases, &state.effects);
  // _typeinfo.c holds only tables, so only module files carry directives.
  std::optional<LINE_DIRECTIVES> directives;
  if (state.target.line_directives) {
    directives.emplace(module.source_path, path);
    generator.line_directives = &*directives;
  }
  MODULE_WRITER(generator).write(module);
  declared->insert(emit.declared_types.begin(), emit.declared_types.end());
}

// A module's text goes to the run's spill as it is written, never held whole. Without a
// spill, or once storing into it has failed (a full temporary folder, a file size
// limit), texts are held in memory: the build then writes them or reports why not.
bool write_module(COMPILER_CONTEXT& context, MODULE& module, std::string*) {
  if (!target_ready(context)) return false;
  BACKEND_STATE& state = *context.backend;
  std::string path = module_file_path(context, module);
  TYPE_KEY_SET declared;
  TEXT_SPILL* spill = state.spill.get();
  bool spilled = false;
  if (spill && spill->good()) {
    unsigned long long start = spill->end();
    generate_module(context, module, path, spill->stream(), &declared);
    if (spill->good()) {
      state.pending_files.push_back(
          {path, {}, module.display_name, spill, start, spill->end() - start});
      spilled = true;
    }
  }
  if (!spilled) {
    std::ostringstream held;
    declared.clear();
    generate_module(context, module, path, held, &declared);
    hold_output(state, path, held, module.display_name);
  }
  state.type_info.insert(declared.begin(), declared.end());
  state.last_module_types = std::move(declared);
  state.generated_modules.push_back(module_file_stem(module.display_name));
  return true;
}

bool write_type_info(COMPILER_CONTEXT& context, std::string*) {
  if (!target_ready(context)) return false;
  BACKEND_STATE& state = *context.backend;
  std::ostringstream out;
  EMIT_CONTEXT emit;
  C_GENERATOR generator(context, out, emit, state.target, &state.releases, &state.effects);
  write_type_info_text(generator, state.type_info);
  hold_output(state, path_join(state.target.temp_dir, std::string(TYPE_INFO_STEM) + ".c"), out);
  return true;
}
