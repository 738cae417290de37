#include "lsp/project_check.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <sstream>

#include "driver/compile_driver.h"
#include "lsp/body_update.h"
#include "lsp/text_stream.h"
#include "lsp/tree_copy.h"
#include "driver/input_file.h"
#include "semantic/compiler_context.h"
#include "driver/stages.h"
#include "frontend/source_parser.h"
#include "semantic/declarations.h"
#include "semantic/statements.h"

namespace {

bool read_whole_file(const std::string& path, std::string* text) {
  return read_input(path, text) == INPUT_OPEN::OPENED;
}

// The records of a check, with where its stages began. The stages are plain functions:
// the logged ones find the log through the context's sink, which is this list.
class STAGE_LOG : public DIAGNOSTIC_LIST {
 public:
  STAGE_LOG(CHECKED_PROJECT& checked, const CHECKED_PROJECT* trees_from)
      : checked(checked), trees_from(trees_from) {}
  CHECKED_PROJECT& checked;
  const CHECKED_PROJECT* trees_from;   // an earlier model whose trees may be copied
  size_t declarations_end = SIZE_MAX;  // where the first body pass or value size began
  size_t sizes_start = SIZE_MAX;

  // The module of the earlier model parsed from the same text as `name` now, or null.
  const MODULE* same_parse(const std::string& name) const {
    if (!trees_from || !trees_from->compiled) return nullptr;
    const MODULE* old = trees_from->module_named(name);
    auto old_text = trees_from->texts.find(name);
    auto text = checked.texts.find(name);
    if (!old || old->state < MODULE_PARSED || old_text == trees_from->texts.end() ||
        text == checked.texts.end())
      return nullptr;
    bool same =
        old_text->second == text->second || old_text->second->text() == text->second->text();
    return same ? old : nullptr;
  }
};

// The parse stage, which copies the tree of a module whose text an earlier model parsed.
PARSE_RESULT parse_or_copy_module(COMPILER_CONTEXT& context, MODULE& module, std::istream& in) {
  auto* log = dynamic_cast<STAGE_LOG*>(context.diagnostics.sink());
  const MODULE* old = log ? log->same_parse(module.display_name) : nullptr;
  if (!old) return parse_module(context, module, in);
  PARSE_RESULT copied;
  copied.root = copy_tree(old->root, log->trees_from->context->name_pool, module.node_arena);
  return copied;
}

int logged_check_bodies(COMPILER_CONTEXT& context, MODULE& module) {
  auto* log = dynamic_cast<STAGE_LOG*>(context.diagnostics.sink());
  if (!log) return check_bodies(context, module);
  if (log->declarations_end == SIZE_MAX) log->declarations_end = log->records.size();
  MODULE_BODY_CHECK& check = log->checked.body_checks[module.display_name];
  check.variables_before = context.diagnostics.variables;
  size_t start = log->records.size();
  check.errors = check_bodies(context, module);
  check.records.assign(log->records.begin() + static_cast<std::ptrdiff_t>(start),
                       log->records.end());
  return check.errors;
}

int logged_compute_value_sizes(COMPILER_CONTEXT& context, MODULE& module) {
  if (auto* log = dynamic_cast<STAGE_LOG*>(context.diagnostics.sink())) {
    size_t now = log->records.size();
    if (log->declarations_end == SIZE_MAX) log->declarations_end = now;
    if (log->sizes_start == SIZE_MAX) log->sizes_start = now;
  }
  return compute_value_sizes(context, module);
}

COMPILE_STAGES checking_stages(bool with_entry_point) {
  COMPILE_STAGES stages;
  stages.parse_module = parse_or_copy_module;
  stages.declare_types = declare_types;
  stages.declare_members = declare_members;
  if (with_entry_point) stages.check_entry_point = check_entry_point;
  stages.check_bodies = logged_check_bodies;
  stages.compute_value_sizes = logged_compute_value_sizes;
  return stages;
}

// Splits a check's records into its stages (see CHECKED_PROJECT).
void keep_records_by_stage(CHECKED_PROJECT& checked, STAGE_LOG& log) {
  std::vector<DIAGNOSTIC_RECORD>& records = log.records;
  size_t end = records.size();
  size_t declarations_end = std::min(log.declarations_end, end);
  size_t sizes_start = std::min(log.sizes_start, end);
  auto at = [&records](size_t i) { return records.begin() + static_cast<std::ptrdiff_t>(i); };
  checked.declaration_records.assign(std::make_move_iterator(at(0)),
                                     std::make_move_iterator(at(declarations_end)));
  checked.size_records.assign(std::make_move_iterator(at(sizes_start)),
                              std::make_move_iterator(at(end)));
  records.clear();
}

// The module's own modules for a file checked alone, as the driver would have them.
void add_lone_modules(COMPILER_CONTEXT& context, const PROJECT_PLAN& plan) {
  // The map key and display_name are the same plan name, which open_source later uses to find the
  // module's text.
  for (const auto& [name, path] : plan.module_files) {
    auto module = std::make_unique<MODULE>();
    module->display_name = name;
    module->source_path = path;
    context.modules.emplace(name, std::move(module));
  }
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

void CHECKED_PROJECT::assemble_diagnostics() {
  diagnostics.clear();
  auto keep = [this](const DIAGNOSTIC_RECORD& record) {
    if (context && context->modules.count(record.module)) diagnostics.push_back(record);
  };
  for (const DIAGNOSTIC_RECORD& record : declaration_records) keep(record);
  for (const auto& [name, check] : body_checks)
    for (const DIAGNOSTIC_RECORD& record : check.records) keep(record);
  for (const DIAGNOSTIC_RECORD& record : size_records) keep(record);
}

// Defined here because destroying the context's unique_ptr needs the complete COMPILER_CONTEXT,
// which the header only forward-declares.
CHECKED_PROJECT::CHECKED_PROJECT() = default;
CHECKED_PROJECT::~CHECKED_PROJECT() = default;

const MODULE* CHECKED_PROJECT::module_named(const std::string& name) const {
  if (!context) return nullptr;
  auto found = context->modules.find(name);
  return found == context->modules.end() ? nullptr : found->second.get();
}

// Compares strings exactly, so the path must be in the same normalised form as the plan's paths.
std::string CHECKED_PROJECT::module_of_file(const std::string& path) const {
  for (const auto& [name, file] : plan.module_files)
    if (file == path && texts.count(name)) return name;
  return "";
}

namespace {

// The project file's text: its open buffer, else the file.
std::string project_text_of(const PROJECT_PLAN& plan, const BUFFER_LOOKUP& buffers) {
  const std::string* open = buffers ? buffers(plan.project_file) : nullptr;
  std::string text;
  if (open)
    text = *open;
  else
    read_whole_file(plan.project_file, &text);
  return text;
}

// A module file's text: its shared buffer, its open buffer, else the file; null when the
// file cannot be read.
std::shared_ptr<const TEXT_DOCUMENT> module_text_of(const std::string& path,
                                                    const BUFFER_LOOKUP& buffers,
                                                    const SHARED_TEXT_LOOKUP& shared_buffers) {
  std::shared_ptr<const TEXT_DOCUMENT> shared;
  if (shared_buffers) shared = shared_buffers(path);
  if (shared) return shared;
  if (const std::string* open = buffers ? buffers(path) : nullptr)
    return std::make_shared<TEXT_DOCUMENT>(*open);
  std::string text;
  if (read_whole_file(path, &text)) return std::make_shared<TEXT_DOCUMENT>(std::move(text));
  return nullptr;
}

std::unique_ptr<CHECKED_PROJECT> build_checked_project(const PROJECT_PLAN& plan,
                                                       const BUFFER_LOOKUP& buffers,
                                                       const SHARED_TEXT_LOOKUP& shared_buffers,
                                                       const CHECKED_PROJECT* trees_from) {
  auto checked = std::make_unique<CHECKED_PROJECT>();
  checked->plan = plan;
  checked->context = std::make_unique<COMPILER_CONTEXT>();
  COMPILER_CONTEXT& context = *checked->context;
  std::ostringstream output;
  context.diagnostics.set_stream(&output);
  STAGE_LOG records(*checked, trees_from);
  context.diagnostics.set_sink(&records);

  if (plan.has_entry_point()) {
    checked->project_text = project_text_of(plan, buffers);
    std::istringstream in(checked->project_text);
    if (!load_project(context, in)) {
      context.diagnostics.set_sink(nullptr);
      checked->output = output.str();
      checked->project_messages = lines_of(checked->output);
      return checked;
    }
  } else {
    add_lone_modules(context, plan);
  }

  // Each file is read (or its open buffer taken) once, however many entries name it.
  std::map<std::string, std::shared_ptr<const TEXT_DOCUMENT>> by_path;
  size_t text_bytes = 0;
  for (const auto& [name, path] : plan.module_files) {
    std::shared_ptr<const TEXT_DOCUMENT>& shared = by_path[path];
    if (!shared) {
      shared = module_text_of(path, buffers, shared_buffers);
      if (!shared) continue;
      text_bytes += shared->text().size();
      if (text_bytes > plan.max_text_bytes) {
        checked->texts.clear();
        DIAGNOSTIC_RECORD too_large;
        too_large.code = "SOURCES_TOO_LARGE";
        too_large.module = name;
        too_large.text = "the project's source files hold more than " +
                         std::to_string(plan.max_text_bytes >> 20) +
                         " MB, more than the language server holds: the project is not checked";
        checked->diagnostics.push_back(std::move(too_large));
        return checked;
      }
    }
    checked->texts.emplace(name, shared);
  }
  COMPILE_STAGES stages = checking_stages(plan.has_entry_point());
  stages.open_source = [&checked](const MODULE& module) -> std::unique_ptr<std::istream> {
    auto found = checked->texts.find(module.display_name);
    if (found == checked->texts.end()) return nullptr;
    return std::make_unique<TEXT_STREAM>(found->second->text());
  };
  compile_project(context, stages);
  checked->compiled = true;

  context.diagnostics.set_sink(nullptr);  // the list ends here; the model stays
  checked->output = output.str();
  keep_records_by_stage(*checked, records);
  checked->assemble_diagnostics();
  return checked;
}

// The one module whose text differs from the checked one, with its new text; "" when none
// or more than one differs, when a file cannot be read, or when the module shares its file
// with another.
std::string only_changed_module(const CHECKED_PROJECT& checked, const BUFFER_LOOKUP& buffers,
                                const SHARED_TEXT_LOOKUP& shared_buffers,
                                std::shared_ptr<const TEXT_DOCUMENT>* text, bool* unchanged) {
  std::string changed;
  std::map<std::string, int> modules_of_path;
  for (const auto& [name, path] : checked.plan.module_files) ++modules_of_path[path];
  for (const auto& [name, path] : checked.plan.module_files) {
    auto old_text = checked.texts.find(name);
    if (old_text == checked.texts.end()) return "";
    std::shared_ptr<const TEXT_DOCUMENT> now = shared_buffers ? shared_buffers(path) : nullptr;
    if (now == old_text->second) continue;
    std::string read;  // a file not open is compared before it is indexed as a document
    const std::string* open = now || !buffers ? nullptr : buffers(path);
    if (!now && !open && !read_whole_file(path, &read)) return "";
    const std::string& now_text = now ? now->text() : open ? *open : read;
    if (now_text == old_text->second->text()) continue;
    if (!changed.empty() || modules_of_path[path] != 1) return "";
    changed = name;
    *text = now ? now : std::make_shared<TEXT_DOCUMENT>(now_text);
  }
  *unchanged = changed.empty();
  return changed;
}

}  // namespace

std::shared_ptr<CHECKED_PROJECT> check_project(const PROJECT_PLAN& plan,
                                               const BUFFER_LOOKUP& buffers,
                                               const SHARED_TEXT_LOOKUP& shared_buffers,
                                               const CHECKED_PROJECT* trees_from) {
  auto thread = std::make_unique<CHECK_THREAD>();
  std::unique_ptr<CHECKED_PROJECT> built;
  thread->run([&] { built = build_checked_project(plan, buffers, shared_buffers, trees_from); });
  CHECK_THREAD* owner = thread.release();
  built->thread = owner;
  return std::shared_ptr<CHECKED_PROJECT>(built.release(), [owner](CHECKED_PROJECT* p) {
    owner->run([p] { delete p; });
    delete owner;
  });
}

std::shared_ptr<CHECKED_PROJECT> recheck_project(const std::shared_ptr<CHECKED_PROJECT>& previous,
                                                 const PROJECT_PLAN& plan,
                                                 const BUFFER_LOOKUP& buffers,
                                                 const SHARED_TEXT_LOOKUP& shared_buffers) {
  // Past this many updates in place a full check starts a fresh model: the names each
  // update interns stay in the model's pool until then.
  constexpr int MAX_UPDATES = 500;
  // Set, every re-check is a full one: the benchmark measures both in one run.
  static const bool full_checks_only = std::getenv("KESL_LSP_FULL_CHECKS") != nullptr;
  bool reusable =
      !full_checks_only && previous && previous->compiled && previous->thread &&
      previous->updates < MAX_UPDATES && previous->plan.project_file == plan.project_file &&
      previous->plan.module_files == plan.module_files &&
      (!plan.has_entry_point() || project_text_of(plan, buffers) == previous->project_text);
  if (reusable) {
    std::shared_ptr<const TEXT_DOCUMENT> text;
    bool unchanged = false;
    std::string module = only_changed_module(*previous, buffers, shared_buffers, &text, &unchanged);
    if (unchanged) return previous;  // the same texts check the same
    bool updated = false;
    if (!module.empty())
      previous->thread->run([&] { updated = update_module_bodies(*previous, module, text); });
    if (updated) return previous;
  }
  return check_project(plan, buffers, shared_buffers, full_checks_only ? nullptr : previous.get());
}
