// Writing the parse tables as constant C++ data: a header with the action list (an X-macro
// and an enum of action ids) and the table object, and a source file with the tables.
#pragma once

#include <string>

#include "grammar.h"
#include "lalr.h"

struct TABLE_OUTPUT {
  std::string grammar_name;   // shown in the "generated from" line
  std::string prefix;         // KESL -> KESL_PARSE_TABLES, KESL_PARSE_ACTIONS, KESL_ACTION_x
  std::string driver_header;  // header that declares PARSE_TABLES, as included
  std::string header_path;
  std::string source_path;
};

// Returns false (after a message on stderr) when a file cannot be written.
bool write_tables(const GRAMMAR& grammar, const PARSE_TABLE_SET& tables,
                  const TABLE_OUTPUT& output);
