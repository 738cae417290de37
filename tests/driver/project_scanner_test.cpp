// The project-file scanner: its nine kinds, names with "@", strings that keep their
// quotes, comments, and everything else as error tokens.
#include <gtest/gtest.h>

#include "driver/project_tokens.h"
#include "scan_helpers.h"

namespace {

// Checks the scanner against PROJECT_SCANNER_TABLES by whole-list comparison: every CASE pairs an
// input with the exact tokens wanted, and scan_all drives a fresh SCANNER until the end of input.
// An extra, missing or reordered token fails the case just as a wrong kind, text or line does. The
// instantiation at the end turns each entry of CASES into its own named test.
constexpr int EOI = SCANNER::END_OF_INPUT;
constexpr int ERR = SCANNER::ERROR_TOKEN;

struct CASE {
  const char* name;
  std::string input;
  // Must close with the end-of-input entry, because scan_all appends that token too. Lines start
  // at 0 and are read after the token, so a token that swallowed a line feed carries the next
  // line's number.
  std::vector<SCANNED> expected;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const CASE& c, std::ostream* out) { *out << c.name; }

class ProjectScan : public ::testing::TestWithParam<CASE> {};

TEST_P(ProjectScan, Tokens) {
  EXPECT_EQ(scan_all(PROJECT_SCANNER_TABLES, GetParam().input), GetParam().expected);
}

// An error does not stop the scan. In line_feed_inside_string the first attempt fails with the
// line feed in its text, "y" is then an ordinary name, and the second quote opens another string
// that runs into the end of input, giving a second error. An unclosed string keeps its text in the
// error, while an unclosed comment leaves it empty.
const CASE CASES[] = {
    {"section_and_property",
     "project {\n  name = game;\n}\n",
     {{PROJECT_TOKEN_IDENTIFIER, "project", 0},
      {PROJECT_TOKEN_LBRACE, "{", 0},
      {PROJECT_TOKEN_IDENTIFIER, "name", 1},
      {PROJECT_TOKEN_ASSIGN, "=", 1},
      {PROJECT_TOKEN_IDENTIFIER, "game", 1},
      {PROJECT_TOKEN_SEMICOLON, ";", 1},
      {PROJECT_TOKEN_RBRACE, "}", 2},
      {EOI, "<EOF>", 3}}},
    {"identifier_letters",
     "@a$b`_c9\xe9",
     {{PROJECT_TOKEN_IDENTIFIER, "@a$b`_c9\xe9", 0}, {EOI, "<EOF>", 0}}},
    {"string_keeps_quotes_and_backslashes",
     "\"src\\\\play.kesl\" \"a\\\"b\"",
     {{PROJECT_TOKEN_STRING, "\"src\\\\play.kesl\"", 0},
      {PROJECT_TOKEN_STRING, "\"a\\\"b\"", 0},
      {EOI, "<EOF>", 0}}},
    {"string_holding_digits_and_comment_marks",
     "\"5 // /*\"",
     {{PROJECT_TOKEN_STRING, "\"5 // /*\"", 0}, {EOI, "<EOF>", 0}}},
    {"number_is_an_error",
     "x = 5;",
     {{PROJECT_TOKEN_IDENTIFIER, "x", 0},
      {PROJECT_TOKEN_ASSIGN, "=", 0},
      {ERR, "5", 0},
      {PROJECT_TOKEN_SEMICOLON, ";", 0},
      {EOI, "<EOF>", 0}}},
    {"punctuation_is_an_error",
     "-+.,:!#[]",
     {{ERR, "-", 0},
      {ERR, "+", 0},
      {ERR, ".", 0},
      {ERR, ",", 0},
      {ERR, ":", 0},
      {ERR, "!", 0},
      {ERR, "#", 0},
      {ERR, "[", 0},
      {ERR, "]", 0},
      {EOI, "<EOF>", 0}}},
    {"line_feed_inside_string",
     "a = \"x\ny\";",
     {{PROJECT_TOKEN_IDENTIFIER, "a", 0},
      {PROJECT_TOKEN_ASSIGN, "=", 0},
      {ERR, "\"x\n", 1},
      {PROJECT_TOKEN_IDENTIFIER, "y", 1},
      {ERR, "\";", 1},
      {EOI, "<EOF>", 1}}},
    {"end_of_input_inside_string", "\"abc", {{ERR, "\"abc", 0}, {EOI, "<EOF>", 0}}},
    {"slash_star_slash_is_a_comment",
     "/*/ project",
     {{PROJECT_TOKEN_IDENTIFIER, "project", 0}, {EOI, "<EOF>", 0}}},
    {"comments_only", "// one\n/* two\n */ // three", {{EOI, "<EOF>", 2}}},
    {"end_of_input_inside_comment",
     "a /* b",
     {{PROJECT_TOKEN_IDENTIFIER, "a", 0}, {ERR, "", 0}, {EOI, "<EOF>", 0}}},
    // The error text includes the byte that ended the attempt.
    {"lone_slash_is_an_error",
     "a / b",
     {{PROJECT_TOKEN_IDENTIFIER, "a", 0},
      {ERR, "/ ", 0},
      {PROJECT_TOKEN_IDENTIFIER, "b", 0},
      {EOI, "<EOF>", 0}}},
    {"keys_are_case_sensitive_names",
     "Project project",
     {{PROJECT_TOKEN_IDENTIFIER, "Project", 0},
      {PROJECT_TOKEN_IDENTIFIER, "project", 0},
      {EOI, "<EOF>", 0}}},
};

// The name becomes part of the test's name, so GoogleTest needs it unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ProjectScan, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
