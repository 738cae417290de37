/*
 * Decodes UTF-8 and tests the resulting code points against sorted range tables. A caller first
 * takes a character from decode_utf8, checks its byte count, then passes the code point to one of
 * the two predicates. The predicates keep no state, and the initial test builds on the general
 * one.
 */
#include "backend/c_identifier_characters.h"

#include <algorithm>
#include <iterator>

namespace {

struct RANGE {
  char32_t first, last;
};

// The extended characters C11 allows in identifiers, as gcc 12 applies them in its
// default (gnu17) mode: compared with gcc over every code point, it also takes
// U+FD3E and U+FD3F.
constexpr RANGE kAllowed[] = {
    {0xA8, 0xA8},       {0xAA, 0xAA},       {0xAD, 0xAD},       {0xAF, 0xAF},
    {0xB2, 0xB5},       {0xB7, 0xBA},       {0xBC, 0xBE},       {0xC0, 0xD6},
    {0xD8, 0xF6},       {0xF8, 0xFF},       {0x100, 0x167F},    {0x1681, 0x180D},
    {0x180F, 0x1FFF},   {0x200B, 0x200D},   {0x202A, 0x202E},   {0x203F, 0x2040},
    {0x2054, 0x2054},   {0x2060, 0x206F},   {0x2070, 0x218F},   {0x2460, 0x24FF},
    {0x2776, 0x2793},   {0x2C00, 0x2DFF},   {0x2E80, 0x2FFF},   {0x3004, 0x3007},
    {0x3021, 0x302F},   {0x3031, 0x303F},   {0x3040, 0xD7FF},   {0xF900, 0xFDCF},
    {0xFDF0, 0xFE44},   {0xFE47, 0xFFFD},   {0x10000, 0x1FFFD}, {0x20000, 0x2FFFD},
    {0x30000, 0x3FFFD}, {0x40000, 0x4FFFD}, {0x50000, 0x5FFFD}, {0x60000, 0x6FFFD},
    {0x70000, 0x7FFFD}, {0x80000, 0x8FFFD}, {0x90000, 0x9FFFD}, {0xA0000, 0xAFFFD},
    {0xB0000, 0xBFFFD}, {0xC0000, 0xCFFFD}, {0xD0000, 0xDFFFD}, {0xE0000, 0xEFFFD},
};

// Combining marks: allowed within an identifier, not at its start.
constexpr RANGE kNotInitial[] = {
    {0x300, 0x36F}, {0x1DC0, 0x1DFF}, {0x20D0, 0x20FF}, {0xFE20, 0xFE2F}};

template <size_t N>
bool in_ranges(const RANGE (&ranges)[N], char32_t c) {
  // Finds the first range starting beyond c, so only the range before it can hold c. This needs
  // tables in ascending order without overlaps. For 0xB6 it stops at {0xB7, 0xBA}, and the
  // previous range ends at 0xB5: not found.
  auto after = std::upper_bound(std::begin(ranges), std::end(ranges), c,
                                [](char32_t value, const RANGE& r) { return value < r.first; });
  return after != std::begin(ranges) && c <= std::prev(after)->last;
}

bool ascii_identifier_character(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$';
}

}  // namespace

// `at` must be below text.size(), since the lead byte is read unchecked.
UTF8_CHARACTER decode_utf8(std::string_view text, size_t at) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[at + k]); };
  unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  // 0xC0 and 0xC1 could only begin overlong two-byte forms, so the later overlong test covers just
  // lengths 3 and 4.
  size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                  : lead >= 0xE0 && lead <= 0xEF ? 3
                  : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                 : 0;
  if (length == 0 || at + length > text.size()) return {0, 0};
  // Keeps the lead's payload bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
  char32_t c = lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return {0, 0};
    c = (c << 6) | (byte(k) & 0x3F);
  }
  bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
  bool surrogate = c >= 0xD800 && c <= 0xDFFF;
  // Lead 0xF4 can still overshoot: F4 90 80 80 yields 0x110000.
  if (overlong || surrogate || c > 0x10FFFF) return {0, 0};
  return {c, length};
}

bool c_identifier_character(char32_t c) {
  return c < 0x80 ? ascii_identifier_character(c) : in_ranges(kAllowed, c);
}

bool c_identifier_initial(char32_t c) {
  if (c >= '0' && c <= '9') return false;
  // U+0301 passes the first test but is a combining mark, so it cannot begin a name.
  return c_identifier_character(c) && !in_ranges(kNotInitial, c);
}
