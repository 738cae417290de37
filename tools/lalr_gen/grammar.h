// The grammar model of lalr_gen: terminals (the token kinds of a kind list, then the end of
// input and the error token), nonterminals, productions with their actions and precedence.
#pragma once

#include <map>
#include <string>
#include <vector>

enum ASSOCIATIVITY { ASSOC_NONE, ASSOC_LEFT, ASSOC_RIGHT, ASSOC_NONASSOC };

struct PRECEDENCE {
  int level = 0;  // 0: none; higher binds tighter
  ASSOCIATIVITY assoc = ASSOC_NONE;
};

struct PRODUCTION {
  int lhs = 0;            // nonterminal index
  std::vector<int> rhs;   // symbols (see GRAMMAR::is_terminal)
  int action = -1;        // index into GRAMMAR::actions, -1 when the value passes on
  PRECEDENCE precedence;  // from %prec, else from the last terminal that has one
  int line = 0;           // line of the grammar file, for messages
};

// Symbols are numbered terminals first: 0..token_count-1 are the token kinds (one table
// column each), then END_OF_INPUT and ERROR; nonterminal n is symbol terminal_count() + n.
struct GRAMMAR {
  std::vector<std::string> token_texts;         // by kind, as written in the kind list
  std::vector<std::string> nonterminals;        // 0 is the start symbol added by the reader
  std::vector<PRODUCTION> productions;          // 0 is start -> (declared start symbol)
  std::vector<std::string> actions;             // method names, in order of first use
  std::vector<PRECEDENCE> terminal_precedence;  // by terminal symbol
  std::vector<int> shift_action;                // by token kind, -1 when none
  std::vector<int> nonterminal_action;          // by nonterminal, -1 when none

  int token_count() const { return static_cast<int>(token_texts.size()); }
  int end_of_input() const { return token_count(); }
  int error_token() const { return token_count() + 1; }
  int terminal_count() const { return token_count() + 2; }
  int symbol_count() const { return terminal_count() + nonterminal_count(); }
  int nonterminal_count() const { return static_cast<int>(nonterminals.size()); }
  bool is_terminal(int symbol) const { return symbol < terminal_count(); }
  int nonterminal_symbol(int n) const { return terminal_count() + n; }
  int nonterminal_of(int symbol) const { return symbol - terminal_count(); }
  std::string symbol_name(int symbol) const;
  std::string production_text(int p) const;
};

// Reads the kinds of an X-macro list: every line of the form NAME(ID, "text") is one kind,
// numbered from 0 in file order; the text names the terminal in the grammar. Returns the
// number of errors (printed to stderr).
int read_token_kinds(const std::string& path, GRAMMAR& grammar);

// Reads the grammar file into `grammar` (whose token kinds are already read). Returns the
// number of errors (printed to stderr as "file:line: message").
int read_grammar(const std::string& path, GRAMMAR& grammar);
