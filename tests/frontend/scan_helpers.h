// Scans a whole text into a list of tokens, so that a case is one compare.
#pragma once

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/scanner.h"

struct SCANNED {
  int kind;
  std::string text;
  int line;  // scanner line() right after the token
  bool operator==(const SCANNED&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const SCANNED& t) {
  return out << "{" << t.kind << ", \"" << t.text << "\", " << t.line << "}";
}

// Every token up to and including the end of input.
inline std::vector<SCANNED> scan_all(const SCANNER_TABLES& tables, std::istream& in) {
  SCANNER scanner(tables, in);
  std::vector<SCANNED> out;
  for (;;) {
    int kind = scanner.next_token();
    out.push_back({kind, scanner.text(), scanner.line()});
    if (kind == SCANNER::END_OF_INPUT) return out;
  }
}

inline std::vector<SCANNED> scan_all(const SCANNER_TABLES& tables, const std::string& text) {
  std::istringstream in(text);
  return scan_all(tables, in);
}
