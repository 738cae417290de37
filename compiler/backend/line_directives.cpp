#include "backend/line_directives.h"

#include <algorithm>

std::string c_string_literal(std::string_view path) {
  static const char digits[] = "01234567";
  std::string literal = "\"";
  for (unsigned char c : path) {
    if (c == '"' || c == '\\') {
      literal += '\\';
      literal += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      // Three octal digits, so that a following digit of the path is not taken in.
      literal += '\\';
      literal += digits[c >> 6];
      literal += digits[(c >> 3) & 7];
      literal += digits[c & 7];
    } else {
      literal += static_cast<char>(c);
    }
  }
  return literal + "\"";
}

LINE_DIRECTIVES::LINE_DIRECTIVES(std::string source_path, std::string c_path)
    : source_path_(c_string_literal(source_path)), c_path_(c_string_literal(c_path)) {}

void LINE_DIRECTIVES::write(std::ostream& out, std::string_view text) {
  int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  if (lines == 0) {
    out << text;
    return;
  }
  // Back in the C file, the line after the directive is named by its physical number.
  bool in_source = source_line_ > 0;
  int line = in_source ? source_line_ : written_ + 1;
  if (in_source != assumed_in_source_ || line != assumed_line_) {
    if (!in_source) ++line;
    out << "#line " << line << ' ' << (in_source ? source_path_ : c_path_) << '\n';
    ++written_;
    assumed_in_source_ = in_source;
    assumed_line_ = line;
  }
  out << text;
  written_ += lines;
  assumed_line_ += lines;
}
