// The nondeterministic automaton that the token rules are compiled into: byte-set edges,
// empty edges, and accepting states tagged with the mode and token kind they accept.
#pragma once

#include <bitset>
#include <map>
#include <string>
#include <vector>

using BYTE_SET = std::bitset<256>;

struct NFA_STATE {
  std::vector<int> empty_edges;
  BYTE_SET on;      // bytes of the one byte edge, empty when there is none
  int target = -1;  // where the byte edge leads
};

// What an accepting NFA state accepts. A lower priority number wins a tie in length.
struct NFA_ACCEPT {
  int mode = 0;
  int kind = -1;
  int priority = 0;
  std::string rule;  // for conflict messages
};

struct NFA {
  std::vector<NFA_STATE> states;
  std::map<int, NFA_ACCEPT> accepts;  // state -> what it accepts
  std::vector<int> starts;            // one start per rule; all share DFA state 0

  int new_state() {
    states.emplace_back();
    return static_cast<int>(states.size()) - 1;
  }
};

struct FRAGMENT {
  int start = -1;
  int end = -1;
};

// Named sub-patterns ("letter = [A-Za-z]") usable as {letter}.
using DEFINITIONS = std::map<std::string, std::string>;

// Compiles one pattern into `nfa`. Syntax: "quoted text", [byte classes] with ranges and
// ^ negation, {name}, ( ), |, and the postfix * + ?; \n \t \\ \xHH and \<char> escapes.
// Returns false with a message in *error.
bool compile_pattern(const std::string& pattern, const DEFINITIONS& definitions, NFA& nfa,
                     FRAGMENT* out, std::string* error);
