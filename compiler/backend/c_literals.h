// Character and string literals as C wide literals. The source text of a literal is
// written as it is, except what gcc would not read back as the same characters: a zero
// byte becomes "\000", a carriage return (a line end to gcc) "\r", and each byte that
// is not part of a well-formed UTF-8 sequence the replacement character "\uFFFD".
#pragma once

#include <string>
#include <string_view>

struct C_WIDE_LITERAL {
  std::string text;         // with the L prefix and the quotes: L"a\000b"
  int units = 0;            // UTF-16 code units between the quotes
  bool holds_zero = false;  // a zero unit within: the length cannot be found by scanning
};

// `written` is the literal's source text, quotes included.
C_WIDE_LITERAL c_wide_literal(std::string_view written);

// An integer literal's C text. An int literal is written as it is; a long one (suffix L)
// as a C long long ("5L" is 5LL). The most negative values, which the checker folds with
// their minus, are written as C expressions of the type: C reads "-2147483648" as the
// negation of a literal too large for int.
std::string integer_literal_c_text(const std::string& written);
