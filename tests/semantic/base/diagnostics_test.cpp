// Placeholder substitution and the two report line formats.
#include <gtest/gtest.h>

#include <sstream>

#include "semantic/diagnostics.h"
#include "semantic/model.h"

namespace {

struct SUBSTITUTION_CASE {
  const char* name;
  const char* text;
  const char* expected;
};

// GoogleTest finds this by argument-dependent lookup and shows the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const SUBSTITUTION_CASE& c, std::ostream* out) { *out << c.name; }

class Substitution : public ::testing::TestWithParam<SUBSTITUTION_CASE> {};

TEST_P(Substitution, Text) {
  // One value contains a placeholder, one name contains a closing brace and one name is empty.
  DIAG_VARIABLES variables = {
      {"name", "x"}, {"token", "'{name}'"}, {"a}b", "brace"}, {"", "empty"}};
  EXPECT_EQ(substitute(GetParam().text, variables), GetParam().expected);
}

// In "{a%}b}" the escaped brace does not end the placeholder, so the name looked up is "a}b" and
// the result is "brace".
const SUBSTITUTION_CASE SUBSTITUTION_CASES[] = {
    {"known_placeholder", "'{name}': redefinition", "'x': redefinition"},
    {"unknown_placeholder_stays", "{info}: {nothing}", "{info}: {nothing}"},
    {"percent_brace_is_a_brace", "%{name}", "{name}"},
    {"two_percents_are_one", "100%% {name}", "100% x"},
    {"percent_makes_any_byte_literal", "%a%}", "a}"},
    {"percent_inside_braces_escapes", "{a%}b}", "brace"},
    {"values_are_not_rescanned", "{token}", "'{name}'"},
    {"end_inside_braces_drops_the_name", "see {name", "see "},
    {"empty_name", "{}", "empty"},
    {"percent_at_end_is_dropped", "x%", "x"},
};

// GoogleTest accepts only letters, digits and underscores in these suffixes, and each must be
// unique.
INSTANTIATE_TEST_SUITE_P(Cases, Substitution, ::testing::ValuesIn(SUBSTITUTION_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

class ReportLines : public ::testing::Test {
 protected:
  // The diagnostics keep a pointer to out, so out is declared first and destroyed last.
  ReportLines() { diagnostics.set_stream(&out); }
  std::ostringstream out;
  DIAGNOSTICS diagnostics;
};

TEST_F(ReportLines, WithAndWithoutLine) {
  diagnostics.set("info", "game");
  diagnostics.set("name", "f");
  diagnostics.report(DIAG_KSL1016, 7);
  // A negative line leaves out the parentheses, yet the "line" variable is still set.
  diagnostics.report(DIAG_KSL1009, -1);
  EXPECT_EQ(out.str(), "game(7): 'f': redefinition\ngame: unable to open file for reading\n");
  EXPECT_EQ(diagnostics.variables.at("line"), "-1");
}

TEST_F(ReportLines, InfoNeverSetStaysAPlaceholder) {
  diagnostics.set("name", "main(string[])");
  diagnostics.report(DIAG_KSL1043, -1);
  EXPECT_EQ(out.str(), "{info}: 'main(string[])': entry point function not found\n");
}

TEST_F(ReportLines, NoteNamesTheDeclaringModule) {
  MODULE other;
  other.display_name = "lib";
  diagnostics.set("info", "game");
  diagnostics.set("name", "f");
  // The prefix comes from the module passed in, not from "info", so the line starts with lib
  // rather than game.
  diagnostics.report_note(DIAG_KSL_SEEDECL_INFO, &other, 3);
  diagnostics.report_note(DIAG_KSL_SEEDECL_INFO, &other, -1);
  EXPECT_EQ(out.str(), "\tlib(3): see declaration of 'f'\n\tlib: see declaration of 'f'\n");
}

// A module name or a value holding "{" or "%" is printed as it is.
TEST_F(ReportLines, ValuesWithMarkupArePrintedAsTheyAre) {
  // The {line} inside the module name stays as text; the 2 appears only in the parentheses.
  diagnostics.set("info", "a{line}%%");
  diagnostics.set("name", "{info}");
  diagnostics.report(DIAG_KSL1008, 2);
  EXPECT_EQ(out.str(), "a{line}%%(2): '{info}': undeclared identifier\n");
}

}  // namespace
