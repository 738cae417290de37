// Writes the scanner tables as a C++ source file of constant data.
#pragma once

#include <ostream>
#include <string>

#include "dfa.h"

struct EMIT_OPTIONS {
  std::string table_name;   // SOURCE_SCANNER_TABLES
  std::string kind_header;  // frontend/tokens.h: checked against the kinds read
  std::string kind_prefix;  // TOKEN_
  std::string sources;      // named in the "generated from" line
};

void emit_tables(std::ostream& out, const TOKEN_RULES& rules, const SCANNER_DFA& dfa,
                 const EMIT_OPTIONS& options);
