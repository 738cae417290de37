// Syntax errors: the diagnostics printed, how recovery resumes, and that every error leaves
// the module failed with no tree.
#include <gtest/gtest.h>

#include <random>

#include "frontend/tokens.h"
#include "parse_helpers.h"

namespace {

struct ERROR_CASE {
  const char* source;
  const char* output;  // every line printed, for a module named m
};

const ERROR_CASE ERROR_CASES[] = {
    // A report names the token current when it is made; recovery resumes at ";".
    {"int main() { x = 1 + ; y = 2; }", "m(1): ';': unexpected symbol\n"},
    {"int main() { x = 1 + ; y = ; }",
     "m(1): ';': unexpected symbol\nm(1): ';': unexpected symbol\n"},
    {"int main() {\nx = 1 + ;\ny = 2;\nz = * 3;\n}\n",
     "m(2): ';': unexpected symbol\nm(4): '*': unexpected symbol\n"},
    // After a missing ";" the rest of the file is consumed looking for one.
    {"int main() { return 1 }", "m(1): '}': unexpected symbol\n"},
    {"int f() { x = 1 } int g() { }", "m(1): missing ';' before symbol '}'\n"},
    {"int f() { x = 1\n}\nint g() { y = ; }\n", "m(2): missing ';' before symbol '}'\n"},
    {"int f() { return 1 + 2 x; }", "m(1): 'x': unexpected symbol\n"},
    {"int main() { if (a x = 1; }", "m(1): missing ')' before symbol 'x'\n"},
    {"void f() { x = a.; }", "m(1): ';': unexpected symbol, element subname expected\n"},
    {"void f() { x = a.1; }", "m(1): '1': unexpected symbol, element subname expected\n"},
    // Top level: "error }" reports the token after the brace, then parsing goes on.
    {"}\nint g() {}", "m(2): 'int': unexpected symbol\n"},
    // While recovering, a token after which "error }" cannot end is dropped, so the second
    // stray brace goes unreported; a later error is reported once recovery is complete.
    {"}\nint g() {}\n}\nint h() {}", "m(2): 'int': unexpected symbol\n"},
    {"}\nint g() {}\nint h( {}", "m(2): 'int': unexpected symbol\nm(3): '{': unexpected symbol\n"},
    // In a member list only "error ;" resumes.
    {"event E { E(); ; }", "m(1): '}': unexpected symbol\n"},
    {"struct S { int; int b; }", "m(1): ';': unexpected symbol\n"},
    {"struct S { int a int b; } int g(;",
     "m(1): 'int': unexpected symbol\nm(1): ';': unexpected symbol\n"},
    // End of input.
    {"int main() {", "m(1): '<end of file>': unexpected symbol\n"},
    {"int main() {\n", "m(2): '<end of file>': unexpected symbol\n"},
    {"struct S {", "m(1): '<end of file>': unexpected symbol\n"},
    {"int f(", "m(1): '<end of file>': unexpected symbol\n"},
    {"void f() { x = 1", "m(1): missing ';' before symbol '<end of file>'\n"},
    // Tokens no rule accepts; after an expression "expression error" names them.
    {"ref x;", "m(1): 'ref': unexpected symbol\n"},
    {"void f() { ref x; }", "m(1): 'ref': unexpected symbol\n"},
    {"void f() { a << b; }", "m(1): missing ';' before symbol '<<'\n"},
    {"void f() { a & b; }", "m(1): missing ';' before symbol '&'\n"},
    {"void f() { a *= b; }", "m(1): missing ';' before symbol '*='\n"},
    {"void f() { a ^ b; }", "m(1): missing ';' before symbol '^'\n"},
    {"void f() { x = a | b; }", "m(1): missing ';' before symbol '|'\n"},
    // Unrecognised bytes arrive as the error token.
    {"void f() { x #; }", "m(1): missing ';' before symbol '#'\n"},
    {"void f() { # }", "m(1): '#': unexpected symbol\n"},
    {"#", "m(1): '#': unexpected symbol\n"},
    // Grammar rules that reject.
    {"void f() { f(1, ); }", "m(1): ')': unexpected symbol\n"},
    {"int f(int a,);", "m(1): ')': unexpected symbol\n"},
    {"void f() { (a)++; }", "m(1): ';': unexpected symbol\n"},
    {"void f() { x = += 1; }", "m(1): '+=': unexpected symbol\n"},
    {"int x;", "m(1): ';': unexpected symbol\n"},
    {"void f() { struct S { } }", "m(1): 'struct': unexpected symbol\n"},
};

TEST(SyntaxError, ReportedLinesExactly) {
  for (const ERROR_CASE& c : ERROR_CASES) {
    PARSED_MODULE parsed = parse_text(c.source);
    EXPECT_EQ(parsed.output, c.output) << c.source;
    EXPECT_TRUE(parsed.result.failed) << c.source;
    EXPECT_EQ(parsed.tree, "") << c.source;
  }
}

TEST(SyntaxError, CountsEveryReport) {
  // The first ";" completes the recovery from the stray brace, at top level, where "y ="
  // is the next error.
  PARSED_MODULE parsed = parse_text("}\nint g() { x = ; y = ; }\nint h() { z = ; }\n");
  EXPECT_EQ(parsed.result.syntax_errors, 3);
  EXPECT_EQ(parsed.output,
            "m(2): 'int': unexpected symbol\nm(2): '=': unexpected symbol\n"
            "m(3): ';': unexpected symbol\n");
}

TEST(SyntaxError, PrefixIsTheModuleName) {
  PARSED_MODULE parsed = parse_text("int main() { if (a x = 1; }", false, "game play");
  EXPECT_EQ(parsed.output, "game play(1): missing ')' before symbol 'x'\n");
}

// Placeholder characters in a token's text are printed as they are.
TEST(SyntaxError, TokenTextIsNotSubstitutedAgain) {
  PARSED_MODULE parsed = parse_text("void f() { \"{info}%\" \"{line}\"; }");
  EXPECT_EQ(parsed.output, "m(1): missing ';' before symbol '\"{line}\"'\n");
  parsed = parse_text("void f() { a \"{line}%%\"; }");
  EXPECT_EQ(parsed.output, "m(1): missing ';' before symbol '\"{line}%%\"'\n");
}

TEST(SyntaxError, CleanModuleSucceeds) {
  PARSED_MODULE parsed = parse_text("");
  EXPECT_FALSE(parsed.result.failed);
  EXPECT_EQ(parsed.result.syntax_errors, 0);
  EXPECT_EQ(parsed.output, "");
}

// Token soup from the source token set and a few raw bytes: every parse ends, each report
// is one counted line, and a report always fails the module.
TEST(SyntaxError, AnyTokenSequenceEnds) {
  std::mt19937 random(12345);
  const char* extra[] = {"#", "\\", "'ab'", "\"open\n", "x", "1", "(", ")", "{", "}", ";"};
  for (int round = 0; round < 3000; ++round) {
    std::string source;
    int length = 1 + random() % 40;
    for (int i = 0; i < length; ++i) {
      int pick = random() % (TOKEN_IDENTIFIER + 11);
      source += pick < TOKEN_IDENTIFIER ? source_token_text(pick) : extra[pick - TOKEN_IDENTIFIER];
      source += random() % 4 ? " " : "\n";
    }
    PARSED_MODULE parsed = parse_text(source);
    // A token's text may hold a line feed, so reports are counted by their prefix.
    int reports = 0;
    std::istringstream lines(parsed.output);
    for (std::string line; std::getline(lines, line);) reports += line.rfind("m(", 0) == 0;
    ASSERT_EQ(reports, parsed.result.syntax_errors) << source << "\n" << parsed.output;
    if (parsed.result.syntax_errors) {
      ASSERT_TRUE(parsed.result.failed) << source;
    }
  }
}

}  // namespace
