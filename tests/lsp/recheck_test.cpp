// Which re-checks update the model in place, and that the model so updated gives the
// diagnostics a fresh check of the same texts gives. The texts are editor buffers: no file
// is read.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "frontend/tokens.h"
#include "lsp/code_navigation.h"
#include "lsp/project_check.h"

namespace {

const char* const PROJECT_FILE = "/recheck/p.kslproj";

const std::map<std::string, std::string> BASE = {
    {PROJECT_FILE,
     "project { name = p;\n"
     "  module { name = main; source = \"main.kesl\"; }\n"
     "  module { name = shapes; source = \"shapes.kesl\"; }\n"
     "  module { name = util; source = \"util.kesl\"; }\n"
     "  target_c { kesl_runtime = \"kesl_runtime\"; } }\n"},
    {"/recheck/main.kesl",
     "int main(string[] args) {\n"
     "  Point p;\n"
     "  return total(p);\n"
     "}\n"},
    {"/recheck/shapes.kesl",
     "int first() { return 1; }\n"
     "struct Point {\n"
     "  int x;\n"
     "  int sum() { return x + first(); }\n"
     "}\n"},
    {"/recheck/util.kesl", "int total(Point p) { return p.sum(); }\n"},
};

PROJECT_PLAN plan_of(const std::map<std::string, std::string>& texts) {
  PROJECT_PLAN plan;
  plan.project_file = PROJECT_FILE;
  for (const auto& [path, text] : texts) {
    if (path == PROJECT_FILE) continue;
    std::string name = path.substr(path.rfind('/') + 1);
    plan.module_files[name.substr(0, name.find('.'))] = path;
  }
  return plan;
}

BUFFER_LOOKUP lookup_in(const std::map<std::string, std::string>& texts) {
  return [&texts](const std::string& path) -> const std::string* {
    auto found = texts.find(path);
    return found == texts.end() ? nullptr : &found->second;
  };
}

std::string shown(const std::vector<DIAGNOSTIC_RECORD>& records) {
  std::string text;
  for (const DIAGNOSTIC_RECORD& r : records) {
    text += r.code + " " + r.module + "(" + std::to_string(r.line) + ") " + r.text + "\n";
    for (const DIAGNOSTIC_NOTE& n : r.notes)
      text += "  " + n.code + " " + n.module + "(" + std::to_string(n.line) + ") " + n.text + "\n";
  }
  return text;
}

std::map<std::string, std::string> edited(const std::string& path, const std::string& from,
                                          const std::string& to,
                                          std::map<std::string, std::string> texts = BASE) {
  std::string& text = texts.at(path);
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from << " in " << text;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return texts;
}

struct RECHECK_CASE {
  const char* what;
  std::map<std::string, std::string> before;
  std::map<std::string, std::string> after;
  bool in_place;
};

TEST(Recheck, UpdatesInPlaceOnlyWhatABodyEditCanChange) {
  const std::string shapes = "/recheck/shapes.kesl";
  const std::string util = "/recheck/util.kesl";
  // util names a member Point does not have: its diagnostic has a note at Point's line.
  auto with_note = edited(util, "p.sum()", "Point.nothing");
  const std::vector<RECHECK_CASE> cases = {
      {"a body edit", BASE, edited(shapes, "x + first()", "x * first()"), true},
      {"a new error in a body", BASE, edited(shapes, "x + first()", "x + nothing"), true},
      {"an error fixed", edited(shapes, "x + first()", "x + nothing"), BASE, true},
      {"the same texts", BASE, BASE, true},
      {"lines move, no diagnostic points into the module", BASE,
       edited(shapes, "{ return 1; }", "{\n  return 1;\n}"), true},
      {"a body edit that keeps the lines a note points at", with_note,
       edited(shapes, "x + first()", "x * first()", with_note), true},
      {"lines move under a note of another module", with_note,
       edited(shapes, "{ return 1; }", "{\n  return 1;\n}", with_note), false},
      {"a function added", BASE,
       edited(shapes, "int first()", "int second() { return 2; }\nint first()"), false},
      {"a function renamed", BASE, edited(shapes, "first() {", "third() {"), false},
      {"a parameter type changed", BASE, edited(util, "(Point p)", "(int p)"), false},
      {"a field added", BASE, edited(shapes, "int x;", "int x; int y;"), false},
      {"a syntax error", BASE, edited(shapes, "x + first()", "x + "), false},
      {"two modules edited", BASE,
       edited(util, "p.sum()", "p.x", edited(shapes, "x + first()", "x * first()")), false},
      {"the project file edited", BASE, edited(PROJECT_FILE, "name = p;", "name = q;"), false},
      {"a value size in error", edited(shapes, "int x;", "int x; Point self;"),
       edited(shapes, "x + first()", "x * first()", edited(shapes, "int x;", "int x; Point self;")),
       false},
  };
  for (const RECHECK_CASE& c : cases) {
    SCOPED_TRACE(c.what);
    std::shared_ptr<CHECKED_PROJECT> before = check_project(plan_of(c.before), lookup_in(c.before));
    ASSERT_TRUE(before->compiled);
    std::shared_ptr<CHECKED_PROJECT> after =
        recheck_project(before, plan_of(c.after), lookup_in(c.after));
    EXPECT_EQ(after == before, c.in_place);
    std::shared_ptr<CHECKED_PROJECT> fresh = check_project(plan_of(c.after), lookup_in(c.after));
    EXPECT_EQ(shown(after->diagnostics), shown(fresh->diagnostics));
  }
}

// A long run of body edits stays in place and in step with a fresh check at every edit.
TEST(Recheck, EditAfterEditStaysInStep) {
  std::shared_ptr<CHECKED_PROJECT> model = check_project(plan_of(BASE), lookup_in(BASE));
  const std::shared_ptr<CHECKED_PROJECT> first = model;
  const std::vector<std::string> bodies = {"x * first()", "x + missing", "x",
                                           "first() - x", "\"text\"",    "x + first()"};
  for (size_t i = 0; i < bodies.size(); ++i) {
    SCOPED_TRACE(bodies[i]);
    auto texts = edited("/recheck/shapes.kesl", "x + first()", bodies[i]);
    model = recheck_project(model, plan_of(texts), lookup_in(texts));
    EXPECT_EQ(model, first);
    EXPECT_EQ(model->updates, static_cast<int>(i) + 1);
    std::shared_ptr<CHECKED_PROJECT> fresh = check_project(plan_of(texts), lookup_in(texts));
    EXPECT_EQ(shown(model->diagnostics), shown(fresh->diagnostics));
  }
}

// What the editor is told about every identifier of every module: what it resolves to,
// and the outline of each module.
std::string answers(const CHECKED_PROJECT& project) {
  std::string text;
  for (const auto& [module, document] : project.texts) {
    std::map<std::pair<int, std::string>, int> occurrences;
    for (const SCANNED_TOKEN& token : scan_tokens(document->text())) {
      if (token.kind != TOKEN_IDENTIFIER) continue;
      int line = document->position_at(token.offset).line + 1;
      int occurrence = occurrences[{line, token.text}]++;
      std::optional<SYMBOL_TARGET> target =
          resolve_name(project, module, line, token.text, occurrence);
      text += module + ":" + std::to_string(line) + " " + token.text + " -> ";
      if (target)
        text += target->module + ":" + std::to_string(target->line) + " " + target->description;
      text += "\n";
    }
    for (const OUTLINE_ENTRY& entry : module_outline(project, module))
      text += "outline " + entry.name + " " + entry.detail + ":" + std::to_string(entry.line) +
              " (" + std::to_string(entry.children.size()) + ")\n";
  }
  return text;
}

// Edits drawn from a fixed seed: mostly an operand of a body's return statement or an
// operator swapped for another (the text keeps parsing; the types, names and errors
// change), sometimes a line broken before a token (the lines below move) or any token
// swapped for any word (a typo, or a declaration changed). After every edit the model the
// re-check leaves must tell what a fresh check tells.
TEST(Recheck, RandomTokenEditsMatchAFreshCheck) {
  const std::vector<std::string> operands = {"x", "first()", "sum()", "total(p)", "p", "Point",
                                             "1", "2",       "\"s\"", "true",     "q", "p.x"};
  const std::vector<std::string> operators = {"+", "-", "*", "<", "=="};
  const std::vector<std::string> anything = {"int", "return", "(", ";", "}", "x", "struct"};
  const std::vector<std::string> paths = {"/recheck/shapes.kesl", "/recheck/util.kesl",
                                          "/recheck/main.kesl"};
  auto is_operator = [&operators](const std::string& text) {
    return std::find(operators.begin(), operators.end(), text) != operators.end();
  };
  std::mt19937 random(2027);
  auto pick = [&random](const std::vector<std::string>& from) {
    return from[random() % from.size()];
  };
  auto texts = BASE;
  std::shared_ptr<CHECKED_PROJECT> model = check_project(plan_of(texts), lookup_in(texts));
  int in_place = 0;
  for (int edit = 0; edit < 300; ++edit) {
    std::string& text = texts.at(pick(paths));
    std::vector<SCANNED_TOKEN> tokens = scan_tokens(text);
    std::vector<SCANNED_TOKEN> in_returns;  // the tokens after a "return" on their line
    for (const SCANNED_TOKEN& t : tokens) {
      size_t line_start = text.rfind('\n', t.offset);
      line_start = line_start == std::string::npos ? 0 : line_start;
      if (text.substr(line_start, t.offset - line_start).find("return ") != std::string::npos &&
          t.text != ";")
        in_returns.push_back(t);
    }
    std::string before = text;
    int kind = random() % 8;
    const std::vector<SCANNED_TOKEN>& from = kind < 6 && !in_returns.empty() ? in_returns : tokens;
    const SCANNED_TOKEN& token = from[random() % from.size()];
    if (kind < 6)
      text.replace(token.offset, token.text.size(),
                   pick(is_operator(token.text) ? operators : operands));
    else if (kind == 6)
      text.insert(token.offset, "\n");
    else
      text.replace(token.offset, token.text.size(), pick(anything));
    SCOPED_TRACE("edit " + std::to_string(edit) + " of\n" + before + "into\n" + text);
    std::shared_ptr<CHECKED_PROJECT> previous = model;
    model = recheck_project(model, plan_of(texts), lookup_in(texts));
    in_place += model == previous;
    std::shared_ptr<CHECKED_PROJECT> fresh = check_project(plan_of(texts), lookup_in(texts));
    ASSERT_EQ(shown(model->diagnostics), shown(fresh->diagnostics));
    ASSERT_EQ(answers(*model), answers(*fresh));
    if (!fresh->diagnostics.empty() && random() % 4 == 0) texts = BASE;
  }
  // Enough of the draw are edits of bodies alone for the updates in place to be tested.
  EXPECT_GT(in_place, 50);
}

}  // namespace
