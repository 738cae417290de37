// Placeholder substitution and the two report line formats.
#include <gtest/gtest.h>

#include <sstream>

#include "semantic/diagnostics.h"
#include "semantic/model.h"

namespace {

// `name` doubles as the suffix of the generated test name, so each must be unique and hold only
// letters, digits and underscores.
struct SUBSTITUTION_CASE {
  const char* name;
  const char* text;
  const char* expected;
};

// googletest finds this overload by argument-dependent lookup and uses it to describe the
// parameter; without it a failure would show the struct's raw bytes.
void PrintTo(const SUBSTITUTION_CASE& c, std::ostream* out) { *out << c.name; }

class Substitution : public ::testing::TestWithParam<SUBSTITUTION_CASE> {};

TEST_P(Substitution, Text) {
  // The value of `token` itself looks like a placeholder, so a second substitution pass over the
  // result would turn it into 'x' and fail. The key `a}b` can only be reached by escaping its
  // brace.
  DIAG_VARIABLES variables = {
      {"name", "x"}, {"token", "'{name}'"}, {"a}b", "brace"}, {"", "empty"}};
  EXPECT_EQ(substitute(GetParam().text, variables), GetParam().expected);
}

// In `{a%}b}` the percent makes the first closing brace part of the name, so the lookup is for
// `a}b` and ends at the last brace, giving "brace".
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

INSTANTIATE_TEST_SUITE_P(Cases, Substitution, ::testing::ValuesIn(SUBSTITUTION_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// `out` is declared before `diagnostics`, so it is destroyed after it and the stream pointer stays
// valid for the reporter's whole life.
class ReportLines : public ::testing::Test {
 protected:
  ReportLines() { diagnostics.set_stream(&out); }
  std::ostringstream out;
  DIAGNOSTICS diagnostics;
};

TEST_F(ReportLines, WithAndWithoutLine) {
  diagnostics.set("info", "game");
  diagnostics.set("name", "f");
  diagnostics.report(DIAG_KSL1016, 7);
  // A line of -1 drops the parentheses from the prefix, yet it is still stored as the `line`
  // variable.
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
  // The prefix comes from the module passed in, "lib", although `info` still holds "game".
  diagnostics.report_note(DIAG_KSL_SEEDECL_INFO, &other, 3);
  diagnostics.report_note(DIAG_KSL_SEEDECL_INFO, &other, -1);
  EXPECT_EQ(out.str(), "\tlib(3): see declaration of 'f'\n\tlib: see declaration of 'f'\n");
}

// A module name or a value holding "{" or "%" is printed as it is.
TEST_F(ReportLines, ValuesWithMarkupArePrintedAsTheyAre) {
  // Rescanning the values would turn `{line}` into 2 and shorten the two percents to one.
  diagnostics.set("info", "a{line}%%");
  diagnostics.set("name", "{info}");
  diagnostics.report(DIAG_KSL1008, 2);
  EXPECT_EQ(out.str(), "a{line}%%(2): '{info}': undeclared identifier\n");
}

// With a sink, the same reports arrive as records, each note with the diagnostic before
// it, and nothing is printed.
TEST_F(ReportLines, RecordsGoToTheSink) {
  DIAGNOSTIC_LIST list;
  diagnostics.set_sink(&list);
  MODULE other;
  other.display_name = "lib(2)";
  diagnostics.report_note(DIAG_KSL_SEEDECL_INFO, &other, 1);  // before any diagnostic: dropped
  diagnostics.set("info", "game(1)");
  diagnostics.set("name", "f");
  // The third argument is the offset; the column is not given here and stays -1 in the record.
  diagnostics.report(DIAG_KSL1016, 7, 120);
  diagnostics.report_note(DIAG_KSL_SEEDECL_INFO, &other, 3);
  diagnostics.report(DIAG_KSL1009, -1);
  EXPECT_EQ(out.str(), "");
  ASSERT_EQ(list.records.size(), 2u);
  const DIAGNOSTIC_RECORD& first = list.records[0];
  EXPECT_EQ(first.code, "KSL1016");
  EXPECT_EQ(first.module, "game(1)");
  EXPECT_EQ(first.line, 7);
  EXPECT_EQ(first.column, -1);
  EXPECT_EQ(first.offset, 120);
  EXPECT_EQ(first.text, "'f': redefinition");
  ASSERT_EQ(first.notes.size(), 1u);
  EXPECT_EQ(first.notes[0].code, "KSL_SEEDECL_INFO");
  EXPECT_EQ(first.notes[0].module, "lib(2)");
  EXPECT_EQ(first.notes[0].line, 3);
  EXPECT_EQ(first.notes[0].text, "see declaration of 'f'");
  const DIAGNOSTIC_RECORD& second = list.records[1];
  EXPECT_EQ(second.code, "KSL1009");
  EXPECT_EQ(second.line, -1);
  EXPECT_EQ(second.offset, -1);
  EXPECT_TRUE(second.notes.empty());
  // The console sink prints the records as kesl does.
  std::ostringstream printed;
  CONSOLE_SINK console(printed);
  for (const DIAGNOSTIC_RECORD& record : list.records) {
    console.diagnostic(record);
    for (const DIAGNOSTIC_NOTE& note : record.notes) console.note(note);
  }
  EXPECT_EQ(printed.str(),
            "game(1)(7): 'f': redefinition\n\tlib(2)(3): see declaration of 'f'\n"
            "game(1): unable to open file for reading\n");
}

}  // namespace
