/*
 * Decodes a quoted C literal into 16-bit units and prints them as decimal constants. The main loop
 * sends plain text through the UTF-8 reader and escapes through the digit readers or the table of
 * simple escapes. Code points then pass through one function that splits or replaces them, while
 * octal and hex escapes bypass it and become units directly. The reading helpers share an index
 * into the text and advance it past what they consume.
 */
#include "backend/wide_literal.h"

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

void append_code_point(uint32_t c, std::vector<uint16_t>* units) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
  if (c < 0x10000) {
    units->push_back(static_cast<uint16_t>(c));
    return;
  }
  // U+1F600 leaves 0xF600 here: the upper ten bits, 0x3D, give 0xD83D and the lower ten, 0x200,
  // give 0xDE00.
  c -= 0x10000;
  units->push_back(static_cast<uint16_t>(0xD800 + (c >> 10)));
  units->push_back(static_cast<uint16_t>(0xDC00 + (c & 0x3FF)));
}

int digit_value(char c, int base) {
  int v = c >= '0' && c <= '9'   ? c - '0'
          : c >= 'a' && c <= 'f' ? c - 'a' + 10
          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                 : 99;
  // 99 exceeds both bases in use, so a character that is no digit fails the same test as '8' in
  // base 8.
  return v < base ? v : -1;
}

// Reads up to `most` digits of `base` from text[*i]; their value (0 without digits).
uint32_t read_number(const std::string& text, size_t* i, int base, size_t most) {
  uint32_t value = 0;
  for (size_t n = 0; n < most && *i < text.size(); ++n, ++*i) {
    int d = digit_value(text[*i], base);
    if (d < 0) break;
    value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
  }
  return value;
}

char simple_escape(char c) {
  switch (c) {
    case 'a': return '\a';
    case 'b': return '\b';
    case 'e': return 27;  // GNU C's escape character
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'v': return '\v';
    default: return c;  // \\ \' \" \? and unknown escapes stand for the character
  }
}

// One UTF-8 sequence from text[*i]; a malformed one reads as one replaced byte.
uint32_t read_utf8(const std::string& text, size_t* i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(*i);
  size_t length = lead < 0x80         ? 1
                  : (lead >> 5) == 6  ? 2
                  : (lead >> 4) == 14 ? 3
                  : (lead >> 3) == 30 ? 4
                                      : 0;
  if (length == 0 || *i + length > text.size()) {
    ++*i;
    return lead < 0x80 ? lead : kReplacement;
  }
  // The mask keeps the lead byte's payload. For E2 82 AC it is 0x0F, and c goes from 2 to 0x82 to
  // 0x20AC.
  uint32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    if ((byte(*i + k) >> 6) != 2) {
      // Only the lead byte is skipped, so the byte that broke the sequence is read again as a
      // start of its own.
      ++*i;
      return kReplacement;
    }
    c = (c << 6) | (byte(*i + k) & 0x3F);
  }
  *i += length;
  return c;
}

}  // namespace

std::vector<uint16_t> wide_literal_units(const std::string& quoted) {
  std::vector<uint16_t> units;
  std::string text = quoted.size() >= 2 ? quoted.substr(1, quoted.size() - 2) : "";
  size_t i = 0;
  while (i < text.size()) {
    // A backslash at the very end has no character after it to escape and is taken as ordinary
    // text.
    if (text[i] != '\\' || i + 1 == text.size()) {
      append_code_point(read_utf8(text, &i), &units);
      continue;
    }
    char kind = text[i + 1];
    i += 2;
    if (digit_value(kind, 8) >= 0) {
      // The first digit was already consumed as the escape's kind, so step back to count it: \1012
      // reads 101 as 65 and leaves the 2 as text.
      --i;
      units.push_back(static_cast<uint16_t>(read_number(text, &i, 8, 3)));
    } else if (kind == 'x') {
      // Hex escapes have no digit limit, and the unit keeps the low 16 bits: \x12345 gives 0x2345.
      units.push_back(static_cast<uint16_t>(read_number(text, &i, 16, text.size())));
    } else if (kind == 'u' || kind == 'U') {
      append_code_point(read_number(text, &i, 16, kind == 'u' ? 4 : 8), &units);
    } else {
      // Points back at the escaped character, so that one outside ASCII is decoded from its lead
      // byte as a whole sequence.
      size_t at = i - 1;
      uint32_t c = static_cast<unsigned char>(kind) < 0x80
                       ? static_cast<uint32_t>(simple_escape(kind))
                       : read_utf8(text, &at);
      if (static_cast<unsigned char>(kind) >= 0x80) i = at;
      append_code_point(c, &units);
    }
  }
  return units;
}

std::string unit_array_text(const std::string& quoted) {
  std::string text = "((const __kesl_char[]){";
  for (uint16_t unit : wide_literal_units(quoted)) text += std::to_string(unit) + ", ";
  return text + "0})";
}

std::string unit_text(const std::string& quoted) {
  std::vector<uint16_t> units = wide_literal_units(quoted);
  // An empty literal gives 0, and a character above U+FFFF gives just its high surrogate.
  return std::to_string(units.empty() ? 0 : units.front());
}
