// The C-target settings: project/target_c resolved once per run into one typed record,
// before any C is written. The writers of the module files, the type-information file and
// the build script get the record by const reference and read no setting of their own.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

struct PROJECT_SETTINGS;

// The native build's keys. They are read with the rest, but a rejected one is reported
// where the build would start, once the modules have compiled: `error` holds its line.
struct BUILD_SETTINGS {
  std::string compiler;  // the preset: empty (none), vc70, vc71, vc80, gcc, tcc or emcc
  bool windows = false;  // subsystem = windows
  bool debug = false;    // build = debug, for the gcc and emcc presets
  // The emcc preset's page: all in NAME.html (single_file = yes), its template
  // (web_page), the files packed into the module (every `embed`, in file order).
  bool single_file = false;
  std::optional<std::string> web_page;
  std::vector<std::string> embedded_files;
  // A value the project gives replaces the preset's; an absent one keeps it.
  std::optional<std::string> pre_exec, exec, options, batch_name;
  std::string options_add;
  std::string launcher;                    // compiler_launcher
  std::vector<std::string> libraries;      // every `lib`, in file order
  std::vector<std::string> library_paths;  // every `lib_path`, in file order
  std::string error;  // the ERROR line of the first rejected build key; empty when none is
};

struct TARGET_SETTINGS {
  std::string program_name;
  std::string temp_dir = "tmp";
  std::string output_dir = "out";
  std::string runtime_dir;  // holds kesl_runtime.h
  // The module C files carry #line directives naming the .kesl sources, so that the C
  // compiler, the runtime's reports and debuggers speak of kesl lines.
  bool line_directives = false;
  bool text_as_units = false;  // the compiler's wchar_t is not UTF-16: literals become units
  // `codegen = fast;`: reference locals that need no count of their own go without, and
  // methods get borrowing entries (backend/release_analysis.h). The default writes every
  // count.
  bool fast_code = false;
  BUILD_SETTINGS build;
};

// A key that takes one of a few words; the first is the default when the key is absent.
struct CHOICE_KEY {
  std::string_view key;
  std::vector<std::string_view> choices;
  std::string_view rejection;  // the ERROR line up to the quoted value
};

// The position of the key's value among its choices, or -1 with its ERROR line in *error.
// Every choice-valued key of target_c is read through here.
int read_choice(const PROJECT_SETTINGS* section, const CHOICE_KEY& key, std::string* error);

// The build keys of a target_c section.
BUILD_SETTINGS read_build_settings(const PROJECT_SETTINGS* section);

// Resolves project/name and project/target_c of the settings tree into *target. On a
// rejected setting prints its ERROR line to `errors` and returns false.
bool resolve_target_settings(const PROJECT_SETTINGS* settings_root, TARGET_SETTINGS* target,
                             std::ostream& errors);

// Creates every directory along `path` ("a/b" creates "a", then "a/b"; a backslash is a
// character of a name on this host, not a separator); existing
// directories and failures are ignored, as later file creation reports what matters.
void create_directories(const std::string& path);
