/*
 * Checks how a quoted literal becomes a C wide literal, together with its length in 16-bit units
 * and whether it holds a zero character.
 */
#include <gtest/gtest.h>

#include "backend/c_literals.h"

namespace {

TEST(CWideLiteral, KeepsEveryCharacter) {
  // A zero becomes three octal digits, the most C reads, so the 1 after it stays a separate
  // character. Each malformed byte becomes its own U+FFFD: x, two bad bytes and y give 4 units.
  struct ROW {
    std::string written;
    const char* text;
    int units;
    bool holds_zero;
  } rows[] = {
      {"\"hello\"", "L\"hello\"", 5, false},
      {"'a'", "L'a'", 1, false},
      {"\"a\\n\\\"\\\\\"", "L\"a\\n\\\"\\\\\"", 4, false},  // escapes as written
      {"\"caf\xc3\xa9\"", "L\"caf\xc3\xa9\"", 4, false},
      {"\"\xf0\x9f\x98\x80\"", "L\"\xf0\x9f\x98\x80\"", 2, false},  // a surrogate pair
      {std::string("\"a\0"
                   "1\"",
                   5),
       "L\"a\\0001\"", 3, true},
      {std::string("'\0'", 3), "L'\\000'", 1, true},
      {"\"c\rd\"", "L\"c\\rd\"", 3, false},
      {"\"x\xff\xfey\"", "L\"x\\uFFFD\\uFFFDy\"", 4, false},
      {"\"\xe2\x82\"", "L\"\\uFFFD\\uFFFD\"", 2, false},  // a sequence cut short
      {"'\xe9'", "L'\\uFFFD'", 1, false},
  };
  for (const ROW& row : rows) {
    C_WIDE_LITERAL literal = c_wide_literal(row.written);
    EXPECT_EQ(literal.text, row.text) << row.written;
    EXPECT_EQ(literal.units, row.units) << row.written;
    EXPECT_EQ(literal.holds_zero, row.holds_zero) << row.written;
  }
}

}  // namespace
