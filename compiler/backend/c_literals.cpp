#include "backend/c_literals.h"

#include "backend/c_identifier_characters.h"

C_WIDE_LITERAL c_wide_literal(std::string_view written) {
  C_WIDE_LITERAL literal;
  std::string& out = literal.text;
  const size_t end = written.size() - 1;  // the closing quote
  out.push_back('L');
  out.push_back(written[0]);
  for (size_t i = 1; i < end;) {
    unsigned char byte = static_cast<unsigned char>(written[i]);
    size_t length = 1;
    ++literal.units;
    if (byte == '\\') {  // the checker has accepted the escape: C reads it alike
      length = 2;
      out.append(written.data() + i, length);
    } else if (byte == 0) {
      out += "\\000";  // three digits: a digit after it stays a character of its own
      literal.holds_zero = true;
    } else if (byte == '\r') {
      out += "\\r";
    } else if (UTF8_CHARACTER c = decode_utf8(written, i); c.bytes == 0) {
      out += "\\uFFFD";
    } else {
      length = c.bytes;
      out.append(written.data() + i, length);
      if (c.code_point >= 0x10000) ++literal.units;  // a surrogate pair
    }
    i += length;
  }
  out.push_back(written[end]);
  return literal;
}

std::string integer_literal_c_text(const std::string& written) {
  if (written == "-2147483648") return "(-2147483647 - 1)";
  if (written.empty() || written.back() != 'L') return written;
  std::string digits = written.substr(0, written.size() - 1);
  if (digits == "-9223372036854775808") return "(-9223372036854775807LL - 1)";
  return digits + "LL";
}
