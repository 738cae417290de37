// Which characters gcc accepts in a C identifier: the letters, digits, "_" and "$" of
// ASCII, and the code points of the extended-character ranges, UTF-8 encoded.
#pragma once

#include <cstddef>
#include <string_view>

// The code point of the well-formed UTF-8 sequence at `text[at]` and its byte count;
// `bytes` is 0 when no well-formed sequence starts there (a stray continuation byte, an
// overlong form, a surrogate, a truncated sequence or a value past U+10FFFF).
struct UTF8_CHARACTER {
  char32_t code_point;
  size_t bytes;
};
UTF8_CHARACTER decode_utf8(std::string_view text, size_t at);

// Whether a character may appear in an identifier, and whether it may also begin one.
bool c_identifier_character(char32_t code_point);
bool c_identifier_initial(char32_t code_point);
