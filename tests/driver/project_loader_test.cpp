// The project loader: the settings tree, the module map, and every failure message.
#include <gtest/gtest.h>

#include <sstream>

#include "semantic/compiler_context.h"
#include "semantic/project_settings.h"
#include "driver/project_loader.h"
#include "semantic/model.h"

namespace {

// «name=value» for a property, «name{children}» for a section (an empty name shows as "").
std::string print_settings(const PROJECT_SETTINGS* node) {
  std::string out = node->name.empty() ? "\"\"" : node->name;
  if (node->children.empty() && !node->value.empty()) return out + "=" + node->value;
  if (node->children.empty()) return out + (node->value.empty() ? "=" : "=" + node->value);
  out += "{";
  for (size_t i = 0; i < node->children.size(); ++i)
    out += (i ? " " : "") + print_settings(node->children[i]);
  return out + "}";
}

struct LOADED {
  bool ok;
  std::string output;
  std::string tree;     // the settings root's children, or "-" when there is no root
  std::string modules;  // «name:source» in map order
};

LOADED load(const std::string& text) {
  COMPILER_CONTEXT context;
  std::ostringstream out;
  context.diagnostics.set_stream(&out);
  std::istringstream in(text);
  LOADED loaded{load_project(context, in), "", "-", ""};
  loaded.output = out.str();
  if (context.settings_root) {
    loaded.tree.clear();
    for (const PROJECT_SETTINGS* child : context.settings_root->children)
      loaded.tree += (loaded.tree.empty() ? "" : " ") + print_settings(child);
    EXPECT_TRUE(context.settings_root->name.empty() && context.settings_root->value.empty());
  }
  for (const auto& [name, module] : context.modules) {
    EXPECT_EQ(module->display_name, name);
    EXPECT_EQ(module->state, MODULE_LOADED);
    loaded.modules += (loaded.modules.empty() ? "" : " ") + name + ":" + module->source_path;
  }
  return loaded;
}

struct LOAD_CASE {
  const char* text;
  bool ok;
  const char* output;
  const char* tree;
  const char* modules;
};

const LOAD_CASE LOAD_CASES[] = {
    // The worked example: both module forms, escapes dropped, children in file order.
    {"project {\n  name = game;\n  module = engine;\n  module { name = play; source = "
     "\"src\\\\play.kesl\"; }\n  target_c { kesl_runtime = \"..\\\\runtime\"; subsystem = "
     "windows; }\n}\n",
     true, "",
     "project{name=game module=engine module{name=play source=src\\play.kesl} "
     "target_c{kesl_runtime=..\\runtime subsystem=windows}}",
     "engine:engine play:src\\play.kesl"},
    // Empty files and comments only parse, then lack the project section.
    {"", false, "ERROR: section 'project' not found\n", "", ""},
    {"// only\n/* comments */\n", false, "ERROR: section 'project' not found\n", "", ""},
    {"Project { name = x; }", false, "ERROR: section 'project' not found\n", "Project{name=x}", ""},
    {"project = x;", false, "ERROR: property 'project/name' not found\n", "project=x", ""},
    {"project { }", false, "ERROR: property 'project/name' not found\n", "project=", ""},
    {"project { module = a; }", false, "ERROR: property 'project/name' not found\n",
     "project{module=a}", ""},
    // Repeated names: every lookup finds the first; a second module a is dropped.
    {"project { name = one; name = two; module = a; module { name = a; source = b; } }", true, "",
     "project{name=one name=two module=a module{name=a source=b}}", "a:a"},
    // Modules are kept in byte-wise name order; an entry without name and source has both
    // empty; an empty section takes its (empty) value.
    {"project { name = p; module = b; module = A; module { other = x; } module { } }", true, "",
     "project{name=p module=b module=A module{other=x} module=}", ": A:A b:b"},
    {"project { name = p; module { source = \"s.kesl\"; name = \"with space\"; } }", true, "",
     "project{name=p module{source=s.kesl name=with space}}", "with space:s.kesl"},
    {"project { name = p; module { source = s.kesl; } }", false, "Line 1: Unexpected token \".\"\n",
     "-", ""},
    // Escapes: a backslash keeps the next character, a doubled one stands for itself.
    {"project { name = \"a\\\"b\\\\c\\d\"; }", true, "", "project{name=a\"b\\cd}", ""},
    // Identifier characters beyond letters.
    {"project { name = $a@b_`c9; }", true, "", "project{name=$a@b_`c9}", ""},
    // Slash, star, slash is a whole comment; the text after it is read again.
    {"/*/ project { name = p; } */", false, "Line 1: Unexpected token \"*\"\n", "-", ""},
    // Syntax errors: the first one stops the load, with the token's line and text.
    {"project { name = 5; }", false, "Line 1: Unexpected token \"5\"\n", "-", ""},
    {"project { name = \"5\"; }", true, "", "project{name=5}", ""},
    {"project {\n  name = x\n}\n", false, "Line 3: Unexpected token \"}\"\n", "-", ""},
    {"project { name = x; ", false, "Line 1: Unexpected token \"<EOF>\"\n", "-", ""},
    {"project { name = x; } }", false, "Line 1: Unexpected token \"}\"\n", "-", ""},
    {"project { name x; }", false, "Line 1: Unexpected token \"x\"\n", "-", ""},
    {"project { name = a.b; }", false, "Line 1: Unexpected token \".\"\n", "-", ""},
    {"= x;", false, "Line 1: Unexpected token \"=\"\n", "-", ""},
    // A line feed inside a string ends it as an unrecognised token that holds the line
    // feed, which the line count includes.
    {"project {\n name = \"a\nb\"; }", false, "Line 3: Unexpected token \"\"a\n\"\n", "-", ""},
};

TEST(ProjectLoader, Cases) {
  for (const LOAD_CASE& c : LOAD_CASES) {
    LOADED loaded = load(c.text);
    EXPECT_EQ(loaded.ok, c.ok) << c.text;
    EXPECT_EQ(loaded.output, c.output) << c.text;
    EXPECT_EQ(loaded.tree, c.tree) << c.text;
    EXPECT_EQ(loaded.modules, c.modules) << c.text;
  }
}

TEST(ProjectLoader, StringValues) {
  const std::pair<const char*, const char*> cases[] = {
      {"\"\"", ""},       {"\"abc\"", "abc"}, {"\"a\\\\b\"", "a\\b"},
      {"\"a\\b\"", "ab"}, {"\"\\\"\"", "\""}, {"\"x\\\\\\\\y\"", "x\\\\y"},
  };
  for (auto [quoted, value] : cases) EXPECT_EQ(project_string_value(quoted), value) << quoted;
}

}  // namespace
