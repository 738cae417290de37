// From the rules' NFA to the scanner's tables: byte classes, one minimal DFA for all
// modes (start state 0, no dead state), and per mode the accept and live columns.
#pragma once

#include <string>
#include <vector>

#include "rules.h"

struct SCANNER_DFA {
  std::vector<int> byte_class;  // 256 entries
  int class_count = 0;
  std::vector<std::vector<int>> transition;  // [state][class], -1 = none
  std::vector<std::vector<int>> accept;      // [mode][state], -1 = none
  std::vector<std::vector<int>> live;        // [mode][state]
  int state_count() const { return static_cast<int>(transition.size()); }
};

// Fails on two rules of one mode that accept the same text (see rules.h).
bool build_dfa(const TOKEN_RULES& rules, SCANNER_DFA* dfa, std::string* error);
