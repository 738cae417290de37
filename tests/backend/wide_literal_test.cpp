#include "backend/wide_literal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "model_fixture.h"

namespace {

using UNITS = std::vector<uint16_t>;

// Literals as kesl copies them into C, with the units a 16-bit wchar_t holds for them.
struct ROW {
  const char* quoted;
  UNITS units;
} const kRows[] = {
    {"\"ab\"", {97, 98}},
    {"\"\"", {}},
    {"\"\\n\\t\\r\\a\\b\\f\\v\\\\\\\"\\'\\?\"", {10, 9, 13, 7, 8, 12, 11, 92, 34, 39, 63}},
    {"\"\\0\\101\\1234\"", {0, 65, 83, 52}},     // octal: three digits at most
    {"\"\\x41g\\x263A\"", {0x41, 'g', 0x263A}},  // hex: every digit that follows
    {"\"\\u00e9\\U0001F600\"", {0xE9, 0xD83D, 0xDE00}},
    {"\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\"", {0xE9, 0x20AC, 0xD83D, 0xDE00}},
    {"'x'", {120}},
    {"'\\''", {39}},
};

TEST(WideLiteral, UnitsOfEachForm) {
  for (const ROW& row : kRows) EXPECT_EQ(wide_literal_units(row.quoted), row.units) << row.quoted;
}

// What gcc warns about but accepts: an unknown escape stands for its character.
TEST(WideLiteral, UnknownEscapesAndMalformedUtf8) {
  EXPECT_EQ(wide_literal_units("\"\\8\\q\""), (UNITS{'8', 'q'}));
  EXPECT_EQ(wide_literal_units("\"a\xff"
                               "b\xc3\""),
            (UNITS{97, 0xFFFD, 98, 0xFFFD}));
  EXPECT_EQ(wide_literal_units("\"\xed\xa0\x80\""), UNITS{0xFFFD});  // an encoded surrogate
}

TEST(WideLiteral, ArrayAndCharacterTexts) {
  EXPECT_EQ(unit_array_text("\"hi\""), "((const __kesl_char[]){104, 105, 0})");
  EXPECT_EQ(unit_array_text("\"\""), "((const __kesl_char[]){0})");
  EXPECT_EQ(unit_text("'\\n'"), "10");
  EXPECT_EQ(unit_text("'\xe2\x82\xac'"), "8364");
}

// gcc with -fshort-wchar is the reference: each row's L"..." (and the unit array) must
// hold the same units in a program gcc builds.
TEST(WideLiteral, AgreesWithGccShortWchar) {
  std::string text = "#include <stdio.h>\n#include <kesl_runtime.h>\n";
  text +=
      "static void show(const __kesl_char* u, int n) {\n"
      "  for (int i = 0; i < n; ++i) printf(\"%d \", u[i]);\n  printf(\"\\n\");\n}\n";
  text += "int main(void) {\n";
  for (const ROW& row : kRows) {
    std::string quoted = row.quoted;
    if (quoted[0] != '"') continue;
    text += "  { static const __kesl_char w[] = L" + quoted + "; show(w, sizeof w / 2); }\n";
    text += "  { const __kesl_char* a = " + unit_array_text(quoted) + "; show(a, " +
            std::to_string(wide_literal_units(quoted).size() + 1) + "); }\n";
  }
  text += "  return 0;\n}\n";
  char program[] = "/tmp/kesl_wide_XXXXXX";
  int fd = mkstemp(program);
  ASSERT_GE(fd, 0);
  close(fd);
  ASSERT_EQ(compile_c(text, program), "");
  std::string output;
  if (FILE* p = popen(program, "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, p)) output += buffer;
    pclose(p);
  }
  std::remove(program);
  std::string expected;
  for (const ROW& row : kRows) {
    if (row.quoted[0] != '"') continue;
    std::string line;
    for (uint16_t unit : row.units) line += std::to_string(unit) + " ";
    line += "0 \n";
    expected += line + line;
  }
  EXPECT_EQ(output, expected);
}

}  // namespace
