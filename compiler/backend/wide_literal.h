// Text and character literals for a C compiler whose wchar_t is not 16 bits wide. kesl
// copies a literal's quotes and escapes into C as they were written (L"..." under gcc's
// -fshort-wchar); for other compilers the literal is read here as C reads a wide literal
// and written as its UTF-16 units.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The UTF-16 units of a quoted literal ("..." or '...'): simple escapes, octal and hex
// escapes (one unit each), \u and \U (a surrogate pair above U+FFFF), other text read
// as UTF-8 (a byte that starts no valid sequence becomes U+FFFD).
std::vector<uint16_t> wide_literal_units(const std::string& quoted);

// A text literal as an array of its units and the terminating zero, in parentheses so
// that it stays one macro argument: ((const __kesl_char[]){104, 105, 0}).
std::string unit_array_text(const std::string& quoted);

// A character literal's value: its first unit, as a decimal constant.
std::string unit_text(const std::string& quoted);
