// Reading the token kinds (an X-macro .def file) and the token rules (a .lex file).
//
// A .lex file is read line by line; "#" starts a comment line. Lines are:
//   %mode N                  later rules and directives belong to scan mode N
//   %skip PATTERN            bytes of a one-byte PATTERN are skipped before a token in
//                            the current mode
//   %literals MACRO...       every kind written with one of these macros in the .def file
//                            is matched by its quoted text, in the current mode
//   %line_comment KIND       the kind dropped to the end of its line
//   %block_comment KIND      the kind rescanned in the comment mode
//   %comment_end KIND MODE   the kind that ends a block comment, and the comment mode
//   name = PATTERN           a definition usable as {name}
//   KIND PATTERN             the pattern of one token kind
// Every kind of the .def file needs exactly one rule. Two rules of one mode that accept the
// same text are an error, except that a literal beats a pattern rule (a keyword is never
// an identifier).
#pragma once

#include <string>
#include <vector>

#include "nfa.h"

struct TOKEN_KIND {
  std::string name;   // IDENTIFIER
  std::string macro;  // CLASS
  std::string text;   // the quoted second argument: "return", "identifier"
};

struct TOKEN_RULES {
  std::vector<TOKEN_KIND> kinds;  // numbered from 0 in .def order
  NFA nfa;
  int mode_count = 0;
  std::vector<BYTE_SET> skip;  // per mode
  int line_comment_kind = -1;
  int block_comment_kind = -1;
  int comment_end_kind = -1;
  int comment_mode = -1;
};

// Priority of literal rules; pattern rules get higher numbers in file order.
inline constexpr int LITERAL_PRIORITY = 0;

bool read_kinds(const std::string& path, std::vector<TOKEN_KIND>* kinds, std::string* error);
bool read_rules(const std::string& path, TOKEN_RULES* rules, std::string* error);
