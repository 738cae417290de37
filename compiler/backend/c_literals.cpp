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
  bool is_long = !written.empty() && written.back() == 'L';
  std::string text = is_long ? written.substr(0, written.size() - 1) : written;
  bool negative = !text.empty() && text[0] == '-';  // the most negative value, folded
  std::string digits = negative ? text.substr(1) : text;
  // kesl literals are decimal; C reads a leading 0 as octal (010 is 8).
  size_t first = digits.find_first_not_of('0');
  digits = first == std::string::npos ? "0" : digits.substr(first);
  if (negative) {
    if (!is_long && digits == "2147483648") return "(-2147483647 - 1)";
    if (is_long && digits == "9223372036854775808") return "(-9223372036854775807LL - 1)";
    digits = "-" + digits;
  }
  return is_long ? digits + "LL" : digits;
}
