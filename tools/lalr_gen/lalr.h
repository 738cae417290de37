// The LALR(1) automaton of a grammar and its parse tables.
//
// States are the LR(0) item sets, numbered in the order a breadth-first walk from the start
// item creates them, so the output depends only on the grammar. Lookaheads are the LALR(1)
// sets, computed as the least fixed point of spontaneous generation and propagation.
// Shift/reduce and reduce/reduce conflicts are settled by declared precedence; one that
// precedence does not settle is an error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "grammar.h"

enum ENTRY_KIND { ENTRY_ERROR = 0, ENTRY_SHIFT = 1, ENTRY_REDUCE = 2 };

struct TABLE_ENTRY {
  int kind = ENTRY_ERROR;
  int value = 0;  // target state for a shift, production for a reduce
};

// Value of a goto entry that the parser can never read.
inline constexpr int GOTO_NONE = -2;
// goto(0, start symbol): reducing production 0 in the initial state accepts.
inline constexpr int GOTO_ACCEPT = -1;

struct PARSE_TABLE_SET {
  int state_count = 0;
  std::vector<std::vector<TABLE_ENTRY>> action;  // [state][terminal symbol], incl. end/error
  std::vector<std::vector<int>> go_to;           // [state][nonterminal]
  int conflicts_resolved = 0;
  int conflicts_unresolved = 0;
};

// Builds the tables; unresolved conflicts are printed to stderr and counted. When `report`
// is not null, a readable listing of every state is written to it.
PARSE_TABLE_SET build_parse_tables(const GRAMMAR& grammar, std::string* report);
