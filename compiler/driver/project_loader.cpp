/*
 * Turns the text of a project file into a tree of settings and registers the modules it names. The
 * scanner and the table-driven parser call back into a builder, which keeps pending keys and open
 * sections on the parser's own stacks and hands the finished root to the context. Only after a
 * parse without errors is the tree searched for the project section, its name and its module
 * entries. The compile stages later work from the module map filled here.
 */
#include "driver/project_loader.h"

#include <memory>
#include <ostream>

#include "semantic/compiler_context.h"
#include "semantic/project_settings.h"
#include "frontend/parse_driver.h"
#include "frontend/scanner.h"
#include "project_parse_tables.h"

// Drops the first and last character as the quotes, then removes each backslash and keeps the
// character after it as it is: "a\"b" gives a"b, and \n gives a plain n, not a line end. A
// backslash at the very end is kept.
std::string project_string_value(std::string_view quoted) {
  std::string value;
  if (quoted.size() >= 2) quoted = quoted.substr(1, quoted.size() - 2);
  for (size_t i = 0; i < quoted.size(); ++i) {
    if (quoted[i] == '\\' && i + 1 < quoted.size()) ++i;
    value += quoted[i];
  }
  return value;
}

namespace {

// The project file has no error productions: the first syntax error ends the parse.
class PROJECT_ERROR_POLICY {
 public:
  static constexpr bool RECOVERS = false;

  PROJECT_ERROR_POLICY(const SCANNER& scanner, std::ostream& out) : scanner_(scanner), out_(out) {}
  void report(int /*diagnostic_index*/) {
    out_ << "Line " << scanner_.line() + 1 << ": Unexpected token \"" << scanner_.text() << "\"\n";
    out_.flush();
  }

 private:
  const SCANNER& scanner_;
  std::ostream& out_;
};

// The loader's actions. Key texts live on the text stack, open sections on the object
// stack (the root at its bottom); an entry is appended to its parent when it ends.
class PROJECT_TREE_BUILDER {
 public:
  PROJECT_TREE_BUILDER(PARSE_STATE& state, const SCANNER& scanner, COMPILER_CONTEXT& context)
      : stacks_(state.stacks), scanner_(scanner), context_(context) {}

  // The macro makes one case per action in the grammar's list, calling the method of the same
  // name, so each listed action needs a method here.
  void run_action(int action) {
    switch (action) {
#define PROJECT_ACTION_CASE(name) \
  case PROJECT_ACTION_##name: name(); break;
      PROJECT_PARSE_ACTIONS(PROJECT_ACTION_CASE)
#undef PROJECT_ACTION_CASE
    }
  }

 private:
  // Nodes live in the context's arena, so the tree can link them by plain pointers and outlast
  // this builder.
  PROJECT_SETTINGS* new_node(std::string name, std::string value) {
    PROJECT_SETTINGS* node = arena_new<PROJECT_SETTINGS>(context_.arena);
    node->name = std::move(name);
    node->value = std::move(value);
    return node;
  }
  PROJECT_SETTINGS* open_section_node() const {
    return static_cast<PROJECT_SETTINGS*>(stacks_.objects.back());
  }
  std::string pop_text() {
    std::string text = std::move(stacks_.texts.back());
    stacks_.texts.pop_back();
    return text;
  }

  // Shift of identifier: its text is its value.
  void push_identifier() { stacks_.texts.push_back(scanner_.text()); }
  // Shift of string.
  void push_string() { stacks_.texts.push_back(project_string_value(scanner_.text())); }
  // begin -> %empty
  void create_root() { stacks_.objects.push_back(new_node("", "")); }
  // section-head -> key "{"
  void open_section() { stacks_.objects.push_back(new_node(stacks_.texts.back(), "")); }
  // entry -> section-head entries "}"
  void close_section() {
    pop_text();
    PROJECT_SETTINGS* section = open_section_node();
    stacks_.objects.pop_back();
    open_section_node()->children.push_back(section);
  }
  // entry -> key "=" key ";"
  void add_property() {
    // The value was pushed last, so it comes off first.
    std::string value = pop_text();
    std::string name = pop_text();
    open_section_node()->children.push_back(new_node(std::move(name), std::move(value)));
  }
  // file -> begin entries
  void finish_root() {
    context_.settings_root = open_section_node();
    stacks_.objects.pop_back();
  }

  PARSE_STACKS& stacks_;
  const SCANNER& scanner_;
  COMPILER_CONTEXT& context_;
};

bool parse_project_file(COMPILER_CONTEXT& context, std::istream& in) {
  SCANNER scanner(PROJECT_SCANNER_TABLES, in);
  PARSE_STATE state;
  PROJECT_ERROR_POLICY policy(scanner, context.out());
  PROJECT_TREE_BUILDER builder(state, scanner, context);
  HELPER<PROJECT_TREE_BUILDER, SCANNER, PROJECT_ERROR_POLICY> helper(PROJECT_PARSE_TABLES, state,
                                                                     scanner, builder, policy);
  helper.parse();
  return !state.failed();
}

// A plain entry such as module = "a.ksl" uses its value as both name and source; a section gives
// them separately. When a name repeats, the first entry wins and later ones are dropped silently.
void add_module(COMPILER_CONTEXT& context, const PROJECT_SETTINGS& entry) {
  std::string name = entry.value, source = entry.value;
  if (!entry.children.empty()) {
    name = setting_value(&entry, "name", "");
    source = setting_value(&entry, "source", "");
  }
  auto [slot, inserted] = context.modules.try_emplace(name);
  if (!inserted) return;
  slot->second = std::make_unique<MODULE>();
  slot->second->state = MODULE_LOADED;
  slot->second->display_name = name;
  slot->second->source_path = module_source_path("", source);
}

void print_error(COMPILER_CONTEXT& context, const char* text) {
  context.out() << text << '\n';
  context.out().flush();
}

}  // namespace

bool load_project(COMPILER_CONTEXT& context, std::istream& in) {
  if (!parse_project_file(context, in)) return false;
  const PROJECT_SETTINGS* project = find_setting(context.settings_root, "project");
  if (!project) {
    print_error(context, "ERROR: section 'project' not found");
    return false;
  }
  if (!find_setting(context.settings_root, "project/name")) {
    print_error(context, "ERROR: property 'project/name' not found");
    return false;
  }
  // Only direct children of the project section count; a module entry nested deeper is not picked
  // up.
  for (const PROJECT_SETTINGS* child : project->children)
    if (child->name == "module") add_module(context, *child);
  return true;
}

// Joins with exactly one slash between: "/run" or "/run/" with "a.ksl" gives "/run/a.ksl".
// Absolute paths, and any path when the folder is empty, come back unchanged.
std::string module_source_path(const std::string& run_folder, const std::string& written) {
  if (run_folder.empty() || written.empty() || written.front() == '/') return written;
  return run_folder.back() == '/' ? run_folder + written : run_folder + "/" + written;
}
