// Which modules an editor's file is checked with.
//
// For a .kesl file the nearest project file upwards is used: the folder of the file, then
// each parent folder in turn, each folder's *.kslproj files in name order, and the first
// project file that names the file as one of its modules wins. The command-line compiler
// opens module paths relative to its working directory; here a relative path is taken
// relative to the project file's folder, or else relative to the workspace root when only
// that file exists. A file no project names is checked alone, with the runtime's own module
// when a kesl_runtime/kesl_runtime.kesl is found in the file's folder or above it, or
// below the workspace root.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>

// The text an editor holds for a path, or null when it has no buffer for it.
using BUFFER_LOOKUP = std::function<const std::string*(const std::string& path)>;

// A check holds at most this many bytes of distinct source texts unless told otherwise
// (kesl-lsp --max-source-megabytes): a project whose files hold more is not checked, and
// the file whose text passed the limit gets a diagnostic saying so (each file is also
// limited to the compiler's MAX_INPUT_MEGABYTES).
inline constexpr size_t MAX_CHECKED_TEXT_BYTES = size_t{512} << 20;

struct PROJECT_PLAN {
  std::string project_file;                         // empty for a file checked alone
  std::map<std::string, std::string> module_files;  // module name -> absolute source path
  size_t max_text_bytes = MAX_CHECKED_TEXT_BYTES;   // of a check of the plan, see above
  bool has_entry_point() const { return !project_file.empty(); }
};

// Absolute and normalised, without resolving symbolic links that do not exist.
std::string normal_path(const std::string& path);

// The module files of a project file's text, resolved by the rule above; false when the
// project does not load.
bool read_project_plan(const std::string& project_file, const std::string& text,
                       const std::string& workspace_root, PROJECT_PLAN* plan);

// The plan for a source file (see above). Project files come from the buffers when open.
PROJECT_PLAN plan_for_source(const std::string& file, const std::string& workspace_root,
                             const BUFFER_LOOKUP& buffers);
