// The source scanner: token set, longest match, literals, comments, errors and lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/tokens.h"
#include "scan_helpers.h"

namespace {

// Pins down the token stream of SOURCE_SCANNER_TABLES. Most checks are rows of CASES, run by one
// parameterized test that compares the complete result of scan_all with the expected list.
// Separate tests cover what a row cannot express: an input with a NUL byte, a loop over the fixed
// tokens using source_token_text, and calls to next_token after the end of input. Each scan builds
// its own SCANNER, so no state passes from one case to another.
constexpr int EOI = TOKEN_END_OF_INPUT;
constexpr int ERR = TOKEN_ERROR;

struct CASE {
  const char* name;
  std::string input;
  std::vector<SCANNED> expected;  // the end-of-input token included
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const CASE& c, std::ostream* out) { *out << c.name; }

class SourceScan : public ::testing::TestWithParam<CASE> {};

// Comparing the lists whole also proves that nothing was skipped: a byte lost between two tokens
// would have to show up as a changed text or a missing entry, unless it is blank or part of a
// comment.
TEST_P(SourceScan, Tokens) {
  EXPECT_EQ(scan_all(SOURCE_SCANNER_TABLES, GetParam().input), GetParam().expected);
}

// Some literals are written in adjacent pieces because a hex escape takes every hex digit that
// follows: "\x01" and "a" in one piece would be read as the single escape \x01a. Keep the split
// when editing such rows. To work out a new row, take the longest token at each point:
// "<<=<<<=<+++=" gives "<<=", then "<<" since no operator starts with "<<<", then "<=", "<", "++"
// and "+=". When an attempt fails with no shorter token to fall back on, the byte that broke it
// belongs to the error text, as in "'ab".
const CASE CASES[] = {
    {"shift_assign_between_names",
     "a<<=b",
     {{TOKEN_IDENTIFIER, "a", 0},
      {TOKEN_SHL_ASSIGN, "<<=", 0},
      {TOKEN_IDENTIFIER, "b", 0},
      {EOI, "<EOF>", 0}}},
    {"decrement_between_names",
     "x--y",
     {{TOKEN_IDENTIFIER, "x", 0},
      {TOKEN_MINUS_MINUS, "--", 0},
      {TOKEN_IDENTIFIER, "y", 0},
      {EOI, "<EOF>", 0}}},
    {"longest_operator_first",
     "<<=<<<=<+++=",
     {{TOKEN_SHL_ASSIGN, "<<=", 0},
      {TOKEN_SHL, "<<", 0},
      {TOKEN_LESS_EQUAL, "<=", 0},
      {TOKEN_LESS, "<", 0},
      {TOKEN_PLUS_PLUS, "++", 0},
      {TOKEN_PLUS_ASSIGN, "+=", 0},
      {EOI, "<EOF>", 0}}},
    {"close_comment_outside_comment",
     "*/",
     {{TOKEN_STAR, "*", 0}, {TOKEN_SLASH, "/", 0}, {EOI, "<EOF>", 0}}},
    // Numbers.
    {"double_without_fraction_digits",
     "1.e5",
     {{TOKEN_DOUBLE_LITERAL, "1.e5", 0}, {EOI, "<EOF>", 0}}},
    {"double_ending_in_point", "1.", {{TOKEN_DOUBLE_LITERAL, "1.", 0}, {EOI, "<EOF>", 0}}},
    {"no_hexadecimal",
     "0x10",
     {{TOKEN_INTEGER_LITERAL, "0", 0}, {TOKEN_IDENTIFIER, "x10", 0}, {EOI, "<EOF>", 0}}},
    {"exponent_needs_point",
     "1e5",
     {{TOKEN_INTEGER_LITERAL, "1", 0}, {TOKEN_IDENTIFIER, "e5", 0}, {EOI, "<EOF>", 0}}},
    {"float_suffix_lower_case_only",
     "1.5F 1.5f",
     {{TOKEN_DOUBLE_LITERAL, "1.5", 0},
      {TOKEN_IDENTIFIER, "F", 0},
      {TOKEN_FLOAT_LITERAL, "1.5f", 0},
      {EOI, "<EOF>", 0}}},
    {"signed_exponent_float",
     "2.5E-3f 7.0e+12",
     {{TOKEN_FLOAT_LITERAL, "2.5E-3f", 0},
      {TOKEN_DOUBLE_LITERAL, "7.0e+12", 0},
      {EOI, "<EOF>", 0}}},
    // "1.5e" cannot finish its exponent: the longest accepted prefix is "1.5".
    {"unfinished_exponent_given_back",
     "1.5e-x",
     {{TOKEN_DOUBLE_LITERAL, "1.5", 0},
      {TOKEN_IDENTIFIER, "e", 0},
      {TOKEN_MINUS, "-", 0},
      {TOKEN_IDENTIFIER, "x", 0},
      {EOI, "<EOF>", 0}}},
    {"point_before_digit_is_member_operator",
     ".5",
     {{TOKEN_DOT, ".", 0}, {TOKEN_INTEGER_LITERAL, "5", 0}, {EOI, "<EOF>", 0}}},
    // Names and keywords.
    {"keyword_prefix_is_identifier",
     "int intx int1 ref word",
     {{TOKEN_INT, "int", 0},
      {TOKEN_IDENTIFIER, "intx", 0},
      {TOKEN_IDENTIFIER, "int1", 0},
      {TOKEN_REF, "ref", 0},
      {TOKEN_WORD, "word", 0},
      {EOI, "<EOF>", 0}}},
    {"identifier_odd_letters",
     "$a`b\x7f\xff"
     "9 _ sbyte",
     {{TOKEN_IDENTIFIER,
       "$a`b\x7f\xff"
       "9",
       0},
      {TOKEN_IDENTIFIER, "_", 0},
      {TOKEN_IDENTIFIER, "sbyte", 0},
      {EOI, "<EOF>", 0}}},
    {"identifier_starting_high_byte",
     "\x80x\xc3\xa9",
     {{TOKEN_IDENTIFIER, "\x80x\xc3\xa9", 0}, {EOI, "<EOF>", 0}}},
    // Character and string literals keep quotes and backslashes.
    {"char_literals",
     "'a' '\\'' '\\n' '\"'",
     {{TOKEN_CHAR_LITERAL, "'a'", 0},
      {TOKEN_CHAR_LITERAL, "'\\''", 0},
      {TOKEN_CHAR_LITERAL, "'\\n'", 0},
      {TOKEN_CHAR_LITERAL, "'\"'", 0},
      {EOI, "<EOF>", 0}}},
    // After one byte only the closing quote may follow; that quote then starts a new token.
    {"two_bytes_in_char_literal", "'ab'", {{ERR, "'ab", 0}, {ERR, "'", 0}, {EOI, "<EOF>", 0}}},
    {"string_holding_comment_marks",
     "\"a*/b//c/*\"",
     {{TOKEN_STRING_LITERAL, "\"a*/b//c/*\"", 0}, {EOI, "<EOF>", 0}}},
    {"string_escaped_quote",
     "\"a\\\"b\\\\\"x",
     {{TOKEN_STRING_LITERAL, "\"a\\\"b\\\\\"", 0}, {TOKEN_IDENTIFIER, "x", 0}, {EOI, "<EOF>", 0}}},
    {"empty_string", "\"\"", {{TOKEN_STRING_LITERAL, "\"\"", 0}, {EOI, "<EOF>", 0}}},
    // Comments.
    {"slash_star_slash_is_a_comment",
     "/*/ x */",
     {{TOKEN_IDENTIFIER, "x", 0}, {TOKEN_STAR, "*", 0}, {TOKEN_SLASH, "/", 0}, {EOI, "<EOF>", 0}}},
    {"shortest_comments",
     "/**/a/* ** */b/***/c",
     {{TOKEN_IDENTIFIER, "a", 0},
      {TOKEN_IDENTIFIER, "b", 0},
      {TOKEN_IDENTIFIER, "c", 0},
      {EOI, "<EOF>", 0}}},
    {"comments_do_not_nest",
     "/* /* */ x */",
     {{TOKEN_IDENTIFIER, "x", 0}, {TOKEN_STAR, "*", 0}, {TOKEN_SLASH, "/", 0}, {EOI, "<EOF>", 0}}},
    {"line_comment_to_line_end",
     "a // b */ c\nd",
     {{TOKEN_IDENTIFIER, "a", 0}, {TOKEN_IDENTIFIER, "d", 1}, {EOI, "<EOF>", 1}}},
    {"line_comment_at_end_without_line_feed",
     "a //",
     {{TOKEN_IDENTIFIER, "a", 0}, {EOI, "<EOF>", 0}}},
    {"division_is_not_a_comment",
     "a/b/=c",
     {{TOKEN_IDENTIFIER, "a", 0},
      {TOKEN_SLASH, "/", 0},
      {TOKEN_IDENTIFIER, "b", 0},
      {TOKEN_SLASH_ASSIGN, "/=", 0},
      {TOKEN_IDENTIFIER, "c", 0},
      {EOI, "<EOF>", 0}}},
    // Errors: the text is everything read in the attempt.
    {"bytes_without_token",
     "#@\\ a",
     {{ERR, "#", 0}, {ERR, "@", 0}, {ERR, "\\", 0}, {TOKEN_IDENTIFIER, "a", 0}, {EOI, "<EOF>", 0}}},
    {"string_cut_by_line_feed",
     "\"ab\ncd",
     {{ERR, "\"ab\n", 1}, {TOKEN_IDENTIFIER, "cd", 1}, {EOI, "<EOF>", 1}}},
    {"end_of_input_inside_string",
     "x \"abc",
     {{TOKEN_IDENTIFIER, "x", 0}, {ERR, "\"abc", 0}, {EOI, "<EOF>", 0}}},
    {"end_of_input_inside_char", "'\\", {{ERR, "'\\", 0}, {EOI, "<EOF>", 0}}},
    {"end_of_input_inside_comment",
     "a /* b\n",
     {{TOKEN_IDENTIFIER, "a", 0}, {ERR, "", 1}, {EOI, "<EOF>", 1}}},
    {"unclosed_comment_star_only", "/*", {{ERR, "", 0}, {EOI, "<EOF>", 0}}},
    // Lines: counted line feeds, a pushed-back line feed counted once.
    {"line_after_pushed_back_line_feed",
     "a\nb\nc\n",
     {{TOKEN_IDENTIFIER, "a", 0},
      {TOKEN_IDENTIFIER, "b", 1},
      {TOKEN_IDENTIFIER, "c", 2},
      {EOI, "<EOF>", 3}}},
    {"no_final_line_feed",
     "a b",
     {{TOKEN_IDENTIFIER, "a", 0}, {TOKEN_IDENTIFIER, "b", 0}, {EOI, "<EOF>", 0}}},
    {"lines_inside_block_comment", "/*\n\n*/x\n", {{TOKEN_IDENTIFIER, "x", 2}, {EOI, "<EOF>", 3}}},
    {"control_bytes_are_blank",
     "\x01"
     "a\t\r\x1f"
     "b\x20"
     "c\x7f",
     {{TOKEN_IDENTIFIER, "a", 0},
      {TOKEN_IDENTIFIER, "b", 0},
      {TOKEN_IDENTIFIER, "c\x7f", 0},
      {EOI, "<EOF>", 0}}},
    {"empty_input", "", {{EOI, "<EOF>", 0}}},
};

// GoogleTest accepts only letters, digits and underscores here and rejects duplicates, so a new
// row needs a fresh name of that form.
INSTANTIATE_TEST_SUITE_P(Cases, SourceScan, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A NUL byte cannot sit in the table's C strings: build it with its real length.
TEST(SourceScanner, NulByteIsBlank) {
  // Without the explicit 3 the constructor would stop at the NUL and the input would be just "a".
  // The expected two names also show that the NUL separates them instead of joining them or
  // raising an error.
  std::string input("a\0b", 3);
  std::vector<SCANNED> expected = {
      {TOKEN_IDENTIFIER, "a", 0}, {TOKEN_IDENTIFIER, "b", 0}, {EOI, "<EOF>", 0}};
  EXPECT_EQ(scan_all(SOURCE_SCANNER_TABLES, input), expected);
}

// Every keyword and punctuator of the kind list scans to its own kind, alone and between
// blanks: the generated tables agree with tokens.def.
TEST(SourceScanner, EveryFixedTokenScansToItsKind) {
  // Relies on the numbering of the kinds: those below TOKEN_IDENTIFIER are taken to have one fixed
  // spelling each. A keyword or operator numbered above it would not be visited by this loop.
  for (int kind = 0; kind < TOKEN_IDENTIFIER; ++kind) {
    std::string text = source_token_text(kind);
    std::vector<SCANNED> expected = {{kind, text, 0}, {EOI, "<EOF>", 0}};
    // Alone, the token is ended by the end of input, with no following byte to stop the match.
    EXPECT_EQ(scan_all(SOURCE_SCANNER_TABLES, text), expected) << text;
    // Here a tab ends the match instead. The blanks add no tokens and no lines, so the same
    // expected list serves both checks.
    EXPECT_EQ(scan_all(SOURCE_SCANNER_TABLES, " " + text + "\t"), expected) << text;
  }
}

// Drives the scanner directly because scan_all returns at the first end-of-input token and could
// not ask for another. A caller that reads on must keep getting the same kind.
TEST(SourceScanner, EndOfInputRepeats) {
  std::istringstream in("a");
  SCANNER scanner(SOURCE_SCANNER_TABLES, in);
  EXPECT_EQ(scanner.next_token(), TOKEN_IDENTIFIER);
  EXPECT_EQ(scanner.next_token(), EOI);
  EXPECT_EQ(scanner.next_token(), EOI);
  // Checked after the second end of input, so the text must not have gone back to "a" or become
  // empty on the repeated call.
  EXPECT_EQ(scanner.text(), "<EOF>");
}

}  // namespace
