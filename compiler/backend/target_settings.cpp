/*
 * Turns the project/target_c section of the settings tree into a filled TARGET_SETTINGS.
 * resolve_target_settings drives the work: it finds the section, resolves folders and word-valued
 * keys, and stops at the first mistake with a printed line. The build keys go through
 * read_build_settings, which has no failure result; it keeps its first rejection in the record
 * instead. Both check words with read_choice against the CHOICE_KEY tables, whose word order gives
 * the numbers the code compares with.
 */
#include "backend/target_settings.h"

#include <sys/stat.h>

#include "semantic/project_settings.h"

namespace {

// Word order matters in these tables: the first word is the default, and the yes/no, codegen,
// subsystem and build results are tested with == 1, so swapping two words would flip the setting.
const CHOICE_KEY LINE_DIRECTIVES_KEY{
    "line_directives", {"no", "yes"}, "ERROR: line_directives must be yes or no, not '"};
const CHOICE_KEY CODEGEN_KEY{
    "codegen", {"standard", "fast"}, "ERROR: codegen must be standard or fast, not '"};
// The build keys, in the order a project's mistakes are reported.
const CHOICE_KEY COMPILATION_KEY{
    "compilationType", {"multiple", "single"}, "ERROR: Unknown compilation type '"};
const CHOICE_KEY SUBSYSTEM_KEY{"subsystem", {"console", "windows"}, "ERROR: Unknown subsytem '"};
const CHOICE_KEY COMPILER_KEY{"compiler",
                              {"", "vc70", "vc71", "vc80", "gcc", "tcc", "emcc"},
                              "ERROR: Unknown compiler type '"};
const CHOICE_KEY BUILD_TYPE_KEY{"build", {"release", "debug"}, "ERROR: Unknown build type '"};
const CHOICE_KEY SINGLE_FILE_KEY{
    "single_file", {"no", "yes"}, "ERROR: single_file must be yes or no, not '"};

// Keeps an absent key apart from one given an empty value: the first yields nullopt, the second an
// empty string that still counts as given.
std::optional<std::string> given_value(const PROJECT_SETTINGS* section, std::string_view key) {
  const PROJECT_SETTINGS* found = find_setting(section, key);
  if (!found) return std::nullopt;
  return found->value;
}

// A folder setting; an empty value is the folder kesl runs in, where every relative path
// starts, since joined with a file name it would name the file-system root.
std::string folder_setting(const PROJECT_SETTINGS* section, const char* key, const char* fallback) {
  std::string folder = setting_value(section, key, fallback);
  return folder.empty() ? "." : folder;
}

// Looks only at the section's direct children; a repeated key gives one entry per occurrence, in
// their order. The section must not be null.
std::vector<std::string> values_of(const PROJECT_SETTINGS* section, std::string_view key) {
  std::vector<std::string> values;
  for (const PROJECT_SETTINGS* child : section->children)
    if (child->name == key) values.push_back(child->value);
  return values;
}

}  // namespace

void create_directories(const std::string& path) {
  // Each slash ends a prefix to create, parents first, because mkdir makes a single level: "a/b/c"
  // takes "a" and "a/b" here and the whole path after the loop.
  for (size_t i = 0; i < path.size(); ++i)
    if (path[i] == '/') ::mkdir(path.substr(0, i).c_str(), 0777);
  ::mkdir(path.c_str(), 0777);
}

// The match is exact and case-sensitive: for codegen, "fast" gives 1, while "Fast" gives -1 and
// the text ERROR: codegen must be standard or fast, not 'Fast'.
int read_choice(const PROJECT_SETTINGS* section, const CHOICE_KEY& key, std::string* error) {
  std::string value = setting_value(section, key.key, key.choices.front());
  for (size_t i = 0; i < key.choices.size(); ++i)
    if (key.choices[i] == value) return static_cast<int>(i);
  *error = std::string(key.rejection) + value + "'";
  return -1;
}

BUILD_SETTINGS read_build_settings(const PROJECT_SETTINGS* section) {
  BUILD_SETTINGS build;
  // Every key is read; the first rejected one in this order is the one reported.
  auto choice = [&](const CHOICE_KEY& key) {
    std::string error;
    int chosen = read_choice(section, key, &error);
    if (chosen < 0 && build.error.empty()) build.error = error;
    return chosen;
  };
  choice(COMPILATION_KEY);  // single or multiple: the same commands either way
  // A rejected word gives -1, which is not 1, so the flag stays false and reading goes on.
  build.windows = choice(SUBSYSTEM_KEY) == 1;
  int compiler = choice(COMPILER_KEY);
  // On a rejected compiler the name stays empty, so the preset-specific keys below are not looked
  // at. The build key is read for gcc and emcc alone; under tcc its value is neither checked nor
  // used.
  if (compiler >= 0) build.compiler = COMPILER_KEY.choices[compiler];
  if (build.compiler == "gcc" || build.compiler == "emcc")
    build.debug = choice(BUILD_TYPE_KEY) == 1;
  if (build.compiler == "emcc") {
    build.single_file = choice(SINGLE_FILE_KEY) == 1;
    build.web_page = given_value(section, "web_page");
    build.embedded_files = values_of(section, "embed");
  }
  build.pre_exec = given_value(section, "pre_exec");
  build.exec = given_value(section, "exec");
  build.options = given_value(section, "options");
  build.batch_name = given_value(section, "batch_name");
  build.options_add = setting_value(section, "options_add", "");
  build.launcher = setting_value(section, "compiler_launcher", "");
  build.libraries = values_of(section, "lib");
  build.library_paths = values_of(section, "lib_path");
  return build;
}

bool resolve_target_settings(const PROJECT_SETTINGS* settings_root, TARGET_SETTINGS* target,
                             std::ostream& errors) {
  const PROJECT_SETTINGS* section = find_setting(settings_root, "project/target_c");
  if (!section) {
    errors << "ERROR: section 'target_c' not found" << std::endl;
    return false;
  }
  target->program_name = setting_value(settings_root, "project/name", "");
  target->temp_dir = folder_setting(section, "temp", "tmp");
  target->output_dir = folder_setting(section, "output", "out");
  // Unlike temp and output, this folder has no fallback: absent and empty both end in the error
  // below.
  target->runtime_dir = setting_value(section, "kesl_runtime", "");
  if (target->runtime_dir.empty()) {
    errors << "ERROR: variable 'kesl_runtime' should contain runtime headers path" << std::endl;
    return false;
  }
  std::string error;
  int line_directives = read_choice(section, LINE_DIRECTIVES_KEY, &error);
  // Codegen is read only once line_directives has passed, so one test of the result covers both
  // keys and the first message is not overwritten.
  int codegen = line_directives < 0 ? -1 : read_choice(section, CODEGEN_KEY, &error);
  if (codegen < 0) {
    errors << error << std::endl;
    return false;
  }
  target->line_directives = line_directives == 1;
  target->fast_code = codegen == 1;
  // A rejected build key does not make this function return false; a caller has to look at
  // build.error before it starts the build.
  target->build = read_build_settings(section);
  // tcc's and Emscripten's wchar_t are 32 bits wide: their literals are written as units.
  target->text_as_units = target->build.compiler == "tcc" || target->build.compiler == "emcc";
  return true;
}
