#include "lsp/project_check.h"

#include <sstream>
#include <streambuf>

#include "driver/compile_driver.h"
#include "driver/input_file.h"
#include "semantic/compiler_context.h"
#include "driver/stages.h"
#include "frontend/source_parser.h"
#include "semantic/declarations.h"
#include "semantic/statements.h"

namespace {

// Reads a string in place, without the copy an istringstream makes.
class TEXT_STREAM_BUFFER : public std::streambuf {
 public:
  explicit TEXT_STREAM_BUFFER(const std::string& text) {
    char* start = const_cast<char*>(text.data());
    setg(start, start, start + text.size());
  }
};

class TEXT_STREAM : public std::istream {
 public:
  explicit TEXT_STREAM(const std::string& text) : std::istream(nullptr), buffer_(text) {
    rdbuf(&buffer_);
  }

 private:
  TEXT_STREAM_BUFFER buffer_;
};

bool read_whole_file(const std::string& path, std::string* text) {
  return read_input(path, text) == INPUT_OPEN::OPENED;
}

COMPILE_STAGES checking_stages(bool with_entry_point) {
  COMPILE_STAGES stages;
  stages.parse_module = parse_module;
  stages.declare_types = declare_types;
  stages.declare_members = declare_members;
  if (with_entry_point) stages.check_entry_point = check_entry_point;
  stages.check_bodies = check_bodies;
  stages.compute_value_sizes = compute_value_sizes;
  return stages;
}

// The module's own modules for a file checked alone, as the driver would have them.
void add_lone_modules(COMPILER_CONTEXT& context, const PROJECT_PLAN& plan) {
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

CHECKED_PROJECT::CHECKED_PROJECT() = default;
CHECKED_PROJECT::~CHECKED_PROJECT() = default;

const MODULE* CHECKED_PROJECT::module_named(const std::string& name) const {
  if (!context) return nullptr;
  auto found = context->modules.find(name);
  return found == context->modules.end() ? nullptr : found->second.get();
}

std::string CHECKED_PROJECT::module_of_file(const std::string& path) const {
  for (const auto& [name, file] : plan.module_files)
    if (file == path && texts.count(name)) return name;
  return "";
}

namespace {

std::unique_ptr<CHECKED_PROJECT> build_checked_project(const PROJECT_PLAN& plan,
                                                       const BUFFER_LOOKUP& buffers,
                                                       const SHARED_TEXT_LOOKUP& shared_buffers) {
  auto checked = std::make_unique<CHECKED_PROJECT>();
  checked->plan = plan;
  checked->context = std::make_unique<COMPILER_CONTEXT>();
  COMPILER_CONTEXT& context = *checked->context;
  std::ostringstream output;
  context.diagnostics.set_stream(&output);
  DIAGNOSTIC_LIST records;
  context.diagnostics.set_sink(&records);

  if (plan.has_entry_point()) {
    const std::string* open = buffers ? buffers(plan.project_file) : nullptr;
    std::string project_text;
    if (open)
      project_text = *open;
    else
      read_whole_file(plan.project_file, &project_text);
    std::istringstream in(project_text);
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
      if (shared_buffers) shared = shared_buffers(path);
      const std::string* open = !shared && buffers ? buffers(path) : nullptr;
      std::string text;
      if (open)
        shared = std::make_shared<TEXT_DOCUMENT>(*open);
      else if (!shared && read_whole_file(path, &text))
        shared = std::make_shared<TEXT_DOCUMENT>(std::move(text));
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

  context.diagnostics.set_sink(nullptr);  // the list ends here; the model stays
  checked->output = output.str();
  for (DIAGNOSTIC_RECORD& record : records.records)
    if (context.modules.count(record.module)) checked->diagnostics.push_back(std::move(record));
  return checked;
}

}  // namespace

std::shared_ptr<CHECKED_PROJECT> check_project(const PROJECT_PLAN& plan,
                                               const BUFFER_LOOKUP& buffers,
                                               const SHARED_TEXT_LOOKUP& shared_buffers) {
  auto thread = std::make_unique<CHECK_THREAD>();
  std::unique_ptr<CHECKED_PROJECT> built;
  thread->run([&] { built = build_checked_project(plan, buffers, shared_buffers); });
  CHECK_THREAD* owner = thread.release();
  return std::shared_ptr<CHECKED_PROJECT>(built.release(), [owner](CHECKED_PROJECT* p) {
    owner->run([p] { delete p; });
    delete owner;
  });
}
