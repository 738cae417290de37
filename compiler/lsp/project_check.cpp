#include "lsp/project_check.h"

#include <algorithm>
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

// "name(12): text" or "name: text" for one of the names (longest first, so that "a" does
// not take the lines of "a(b"); false when the line names none of them.
bool split_line(const std::string& line, const std::vector<std::string>& names, std::string* module,
                int* number, std::string* text) {
  for (const std::string& name : names) {
    if (line.compare(0, name.size(), name) != 0) continue;
    size_t at = name.size();
    if (line.compare(at, 2, ": ") == 0) {
      *module = name;
      *number = -1;
      *text = line.substr(at + 2);
      return true;
    }
    if (at < line.size() && line[at] == '(') {
      size_t close = line.find("): ", at);
      if (close == std::string::npos || close == at + 1) continue;
      std::string digits = line.substr(at + 1, close - at - 1);
      if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) continue;
      *module = name;
      *number = std::stoi(digits);
      *text = line.substr(close + 3);
      return true;
    }
  }
  return false;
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

std::vector<CHECK_DIAGNOSTIC> read_diagnostics(const std::string& output,
                                               const std::vector<std::string>& module_names) {
  std::vector<std::string> names = module_names;
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  std::vector<CHECK_DIAGNOSTIC> diagnostics;
  for (const std::string& line : lines_of(output)) {
    std::string module, text;
    int number = -1;
    if (!line.empty() && line[0] == '\t') {
      CHECK_NOTE note;
      if (!split_line(line.substr(1), names, &note.module, &note.line, &note.text))
        note.text = line.substr(1);
      if (!diagnostics.empty()) diagnostics.back().notes.push_back(note);
    } else if (split_line(line, names, &module, &number, &text)) {
      diagnostics.push_back({module, number, text, {}});
    }
  }
  return diagnostics;
}

namespace {

std::unique_ptr<CHECKED_PROJECT> build_checked_project(const PROJECT_PLAN& plan,
                                                       const BUFFER_LOOKUP& buffers) {
  auto checked = std::make_unique<CHECKED_PROJECT>();
  checked->plan = plan;
  checked->context = std::make_unique<COMPILER_CONTEXT>();
  COMPILER_CONTEXT& context = *checked->context;
  std::ostringstream output;
  context.diagnostics.set_stream(&output);

  if (plan.has_entry_point()) {
    const std::string* open = buffers ? buffers(plan.project_file) : nullptr;
    std::string project_text;
    if (open)
      project_text = *open;
    else
      read_whole_file(plan.project_file, &project_text);
    std::istringstream in(project_text);
    if (!load_project(context, in)) {
      checked->output = output.str();
      checked->project_messages = lines_of(checked->output);
      return checked;
    }
  } else {
    add_lone_modules(context, plan);
  }

  for (const auto& [name, path] : plan.module_files) {
    const std::string* open = buffers ? buffers(path) : nullptr;
    std::string text;
    if (open)
      text = *open;
    else if (!read_whole_file(path, &text))
      continue;
    checked->texts.emplace(name, TEXT_DOCUMENT(std::move(text)));
  }
  COMPILE_STAGES stages = checking_stages(plan.has_entry_point());
  stages.open_source = [&checked](const MODULE& module) -> std::unique_ptr<std::istream> {
    auto found = checked->texts.find(module.display_name);
    if (found == checked->texts.end()) return nullptr;
    return std::make_unique<TEXT_STREAM>(found->second.text());
  };
  compile_project(context, stages);

  checked->output = output.str();
  std::vector<std::string> names;
  for (const auto& [name, module] : context.modules) names.push_back(name);
  checked->diagnostics = read_diagnostics(checked->output, names);
  return checked;
}

}  // namespace

std::shared_ptr<CHECKED_PROJECT> check_project(const PROJECT_PLAN& plan,
                                               const BUFFER_LOOKUP& buffers) {
  return build_checked_project(plan, buffers);
}
