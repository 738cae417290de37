/*
 * Works out the set of module files an editor's source is checked with. plan_for_source climbs
 * from the source's folder, loading each project file it meets through read_project_plan, and
 * returns the first plan that lists the source; failing that, it builds a plan holding the source
 * alone. Paths are compared as plain strings, so both sides must first go through normal_path.
 */
#include "lsp/project_discovery.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <vector>

#include "semantic/compiler_context.h"
#include "driver/input_file.h"
#include "driver/project_loader.h"
#include "driver/stages.h"

namespace fs = std::filesystem;

namespace {

bool is_file(const fs::path& path) {
  std::error_code ignored;
  return fs::is_regular_file(path, ignored);
}

// kesl opens module paths from its working directory, which the project file does not
// name. The folder taken for it: the project file's folder or the nearest folder above it,
// up to the workspace root, from which the most module sources exist (all of them, for a
// project that compiles); the nearest of equals.
fs::path run_folder_of(const COMPILER_CONTEXT& context, const fs::path& project_folder,
                       const std::string& workspace_root) {
  fs::path best = project_folder;
  size_t best_found = 0;
  bool first = true;
  const fs::path root = workspace_root.empty() ? fs::path() : fs::path(workspace_root);
  for (fs::path folder = project_folder;; folder = folder.parent_path()) {
    size_t found = 0;
    for (const auto& [name, module] : context.modules)
      found += is_file(module_source_path(folder.string(), module->source_path));
    // The strict comparison keeps the nearer folder on a tie. With three modules, one found in the
    // project folder and three in its parent, best moves to the parent and the climb ends there.
    if (first || found > best_found) {
      best = folder;
      best_found = found;
      first = false;
    }
    // The parent of a root folder is that root itself, so without the root_path test the climb
    // would never end.
    if (best_found == context.modules.size() || folder == root || folder == folder.root_path() ||
        folder.empty())
      break;
  }
  return best;
}

std::string read_file(const fs::path& path) {
  std::string text;
  read_input(path.string(), &text);
  return text;
}

std::vector<fs::path> project_files_in(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (it->path().extension() == ".kslproj" && is_file(it->path())) found.push_back(it->path());
  // Directory iteration has no defined order; sorting makes the choice between several matching
  // projects repeatable.
  std::sort(found.begin(), found.end());
  return found;
}

bool names_file(const PROJECT_PLAN& plan, const std::string& file) {
  for (const auto& [name, path] : plan.module_files)
    if (path == file) return true;
  return false;
}

std::string find_runtime_module(const fs::path& from, const std::string& workspace_root) {
  const fs::path relative = fs::path("kesl_runtime") / "kesl_runtime.kesl";
  for (fs::path folder = from;; folder = folder.parent_path()) {
    if (is_file(folder / relative)) return normal_path((folder / relative).string());
    if (folder == folder.root_path() || folder.empty()) break;
  }
  // Tried last, so a runtime found on the way up takes precedence over the workspace's.
  if (!workspace_root.empty() && is_file(fs::path(workspace_root) / relative))
    return normal_path((fs::path(workspace_root) / relative).string());
  return "";
}

}  // namespace

std::string normal_path(const std::string& path) {
  std::error_code ignored;
  // Made absolute first, because weakly_canonical can leave a relative path relative when none of
  // it exists.
  fs::path absolute = fs::absolute(path, ignored);
  return fs::weakly_canonical(absolute, ignored).lexically_normal().string();
}

bool read_project_plan(const std::string& project_file, const std::string& text,
                       const std::string& workspace_root, PROJECT_PLAN* plan) {
  COMPILER_CONTEXT context;
  std::ostringstream messages;
  context.diagnostics.set_stream(&messages);
  std::istringstream in(text);
  // Returns before the plan is touched, so a project that fails to load leaves the caller's plan
  // as it was.
  if (!load_project(context, in)) return false;
  plan->project_file = normal_path(project_file);
  plan->module_files.clear();
  fs::path folder =
      run_folder_of(context, fs::path(plan->project_file).parent_path(), workspace_root);
  for (const auto& [name, module] : context.modules)
    plan->module_files[name] =
        normal_path(module_source_path(folder.string(), module->source_path));
  return true;
}

PROJECT_PLAN plan_for_source(const std::string& file, const std::string& workspace_root,
                             const BUFFER_LOOKUP& buffers) {
  const std::string source = normal_path(file);
  const fs::path start = fs::path(source).parent_path();
  for (fs::path folder = start;; folder = folder.parent_path()) {
    for (const fs::path& candidate : project_files_in(folder)) {
      std::string path = normal_path(candidate.string());
      // A null result falls back to the disk, while an open but empty buffer still counts as the
      // project's text.
      const std::string* open = buffers ? buffers(path) : nullptr;
      PROJECT_PLAN plan;
      if (read_project_plan(path, open ? *open : read_file(candidate), workspace_root, &plan) &&
          names_file(plan, source))
        return plan;
    }
    if (folder == folder.root_path() || folder.empty()) break;
  }
  PROJECT_PLAN alone;
  alone.module_files[fs::path(source).stem().string()] = source;
  std::string runtime = find_runtime_module(start, workspace_root);
  // emplace keeps an existing entry, so a source whose own stem is kesl_runtime is not displaced
  // by the runtime found elsewhere.
  if (!runtime.empty() && runtime != source) alone.module_files.emplace("kesl_runtime", runtime);
  return alone;
}
