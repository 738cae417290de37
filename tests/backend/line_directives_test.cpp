/*
 * Checks that generated C text is attributed to the right source line through #line directives,
 * and that paths are quoted properly inside them. The first test feeds pieces of text with source
 * lines to the writer and compares the whole output; the second also lets gcc read the quoted path
 * back.
 */
#include "backend/line_directives.h"

#include <gtest/gtest.h>

#include <sstream>

#include "model_fixture.h"

namespace {

struct WRITTEN {
  int source_line;
  const char* text;
};

// One writer serves the whole list, because whether a directive is needed depends on what was
// written before.
std::string write_all(std::initializer_list<WRITTEN> lines) {
  LINE_DIRECTIVES directives("main.kesl", "tmp/main.c");
  std::ostringstream out;
  for (const WRITTEN& line : lines) {
    directives.set_source_line(line.source_line);
    directives.write(out, line.text);
  }
  return out.str();
}

TEST(LineDirectives, AttributionFollowsTheSourceLine) {
  struct ROW {
    const char* what;
    std::initializer_list<WRITTEN> lines;
    const char* expected;
  } rows[] = {
      {"file scope alone needs no directive",
       {{0, "#include \"kesl_runtime.h\"\n"}, {0, "struct a;\n"}},
       "#include \"kesl_runtime.h\"\nstruct a;\n"},
      {"consecutive kesl lines need one directive",
       {{3, "f() {\n"}, {4, "x = 1;\n"}, {5, "}\n"}},
       "#line 3 \"main.kesl\"\nf() {\nx = 1;\n}\n"},
      {"each C line of one kesl line is named again",
       {{7, "t = a;\n"}, {7, "n = i;\n"}, {7, "check(t, n);\n"}},
       "#line 7 \"main.kesl\"\nt = a;\n#line 7 \"main.kesl\"\nn = i;\n"
       "#line 7 \"main.kesl\"\ncheck(t, n);\n"},
      {"kesl lines out of order are named",
       {{9, "a;\n"}, {2, "b;\n"}, {3, "c;\n"}},
       "#line 9 \"main.kesl\"\na;\n#line 2 \"main.kesl\"\nb;\nc;\n"},
      // Physical lines: 1 "x;", 2 directive, 3 "a;", 4 directive, 5 "y;".
      {"back at file scope the C file's own line numbers resume",
       {{0, "x;\n"}, {4, "a;\n"}, {0, "y;\n"}, {0, "z;\n"}},
       "x;\n#line 4 \"main.kesl\"\na;\n#line 5 \"tmp/main.c\"\ny;\nz;\n"},
      {"a text of several lines counts them all",
       {{2, "a;\nb;\n"}, {4, "c;\n"}, {0, "d;\n"}},
       "#line 2 \"main.kesl\"\na;\nb;\nc;\n#line 6 \"tmp/main.c\"\nd;\n"},
      {"a line number of 0 or less means none", {{-1, "a;\n"}, {0, "b;\n"}}, "a;\nb;\n"},
  };
  for (const ROW& row : rows) EXPECT_EQ(write_all(row.lines), row.expected) << row.what;
}

TEST(LineDirectives, PathsAreCStringLiterals) {
  struct ROW {
    std::string path;
    const char* literal;
  } rows[] = {
      {"../../kesl_runtime/kesl_runtime.kesl", "\"../../kesl_runtime/kesl_runtime.kesl\""},
      {"my dir/a\"b.kesl", "\"my dir/a\\\"b.kesl\""},
      {"C:\\src\\main.kesl", "\"C:\\\\src\\\\main.kesl\""},
      {"tab\t1.kesl", "\"tab\\0111.kesl\""},  // three digits: the 1 stays a character
      {"new\nline", "\"new\\012line\""},
  };
  for (const ROW& row : rows) {
    EXPECT_EQ(c_string_literal(row.path), row.literal) << row.path;
    // gcc reads the literal back as the path: its diagnostic names that file and line.
    if (row.path.find('\n') != std::string::npos) continue;  // would split gcc's message
    std::string diagnostics =
        compile_c("#line 5 " + std::string(row.literal) + "\n#warning here\n");
    EXPECT_NE(diagnostics.find(row.path + ":5:"), std::string::npos) << diagnostics;
  }
}

}  // namespace
