// Reading the kind list and the grammar file.
//
// Grammar file:
//   # comment to the end of the line
//   %start name                      the start symbol (default: the first nonterminal)
//   %left / %right / %nonassoc X...  one precedence level per line, loosest first; X is a
//                                    terminal ("text" or a bare kind text) or an upper-case
//                                    level name for %prec
//   %shift terminal action           method called when the terminal is shifted
//   %goto nonterminal action         method called after each goto on the nonterminal
//   name : symbols [-> action] [%prec X] | ... ;
// A symbol is "text" (a terminal by its text), error, a nonterminal, or a bare kind text
// (identifier). %empty stands for an empty right-hand side.
#include <cctype>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "grammar.h"

// The tests follow the symbol numbering: with 10 token kinds, 0 to 9 are tokens, 10 is the end of
// input, 11 is error and 12 is nonterminal 0.
std::string GRAMMAR::symbol_name(int symbol) const {
  if (symbol < token_count()) return "\"" + token_texts[symbol] + "\"";
  if (symbol == end_of_input()) return "<end of input>";
  if (symbol == error_token()) return "error";
  return nonterminals[nonterminal_of(symbol)];
}

std::string GRAMMAR::production_text(int p) const {
  std::string text = nonterminals[productions[p].lhs] + " ->";
  if (productions[p].rhs.empty()) text += " %empty";
  for (int symbol : productions[p].rhs) text += " " + symbol_name(symbol);
  return text;
}

// Goes by the shape of a line, not by C++ syntax: it must start with an upper-case letter and have
// a parenthesis before its first quote. A line such as T(PLUS, "+") adds the text +, and lines of
// another shape are skipped silently. Must run before read_grammar, which sizes its tables by the
// number of kinds.
int read_token_kinds(const std::string& path, GRAMMAR& grammar) {
  std::ifstream in(path);
  if (!in) {
    std::cerr << path << ": cannot open\n";
    return 1;
  }
  std::string line;
  while (std::getline(in, line)) {
    size_t open = line.find('(');
    size_t quote = line.find('"');
    if (line.rfind("//", 0) == 0 || open == std::string::npos || quote == std::string::npos ||
        quote < open || !std::isupper(static_cast<unsigned char>(line[0])))
      continue;
    size_t close = line.find('"', quote + 1);
    if (close == std::string::npos) continue;
    grammar.token_texts.push_back(line.substr(quote + 1, close - quote - 1));
  }
  if (grammar.token_texts.empty()) {
    std::cerr << path << ": no token kinds found\n";
    return 1;
  }
  return 0;
}

namespace {

enum LEXEME_KIND {
  LEX_WORD,
  LEX_STRING,
  LEX_DIRECTIVE,
  LEX_COLON,
  LEX_BAR,
  LEX_SEMICOLON,
  LEX_ARROW,
  LEX_END
};

// For a string the text is without its quotes. The line serves messages and also ends directives,
// which have no closing mark.
struct LEXEME {
  LEXEME_KIND kind;
  std::string text;
  int line;
};

// Reads one file in a single forward pass over the lexemes, after a first scan for rule names.
// Errors found after tokenizing are counted and reading goes on, so one run can report several.
class GRAMMAR_READER {
 public:
  GRAMMAR_READER(const std::string& path, GRAMMAR& grammar) : path_(path), grammar_(grammar) {}

  int read();

 private:
  bool tokenize(std::istream& in);
  void error(int line, const std::string& message) {
    std::cerr << path_ << ":" << line << ": " << message << "\n";
    ++errors_;
  }
  const LEXEME& peek() const { return lexemes_[position_]; }
  // Stays on the closing LEX_END instead of moving past it, so peek is valid however often take is
  // called.
  const LEXEME& take() {
    return lexemes_[position_ < lexemes_.size() - 1 ? position_++ : position_];
  }
  void collect_nonterminals();
  void read_directive();
  void read_precedence(ASSOCIATIVITY assoc, int line);
  void read_rule();
  void read_alternative(int lhs);
  int terminal_by_text(const std::string& text) const;
  int symbol_of(const LEXEME& lexeme);
  int action_index(const std::string& name);
  bool precedence_of(const LEXEME& lexeme, PRECEDENCE& out);
  std::vector<LEXEME> rest_of_line(int line);
  void finish();

  std::string path_;
  GRAMMAR& grammar_;
  std::vector<LEXEME> lexemes_;
  size_t position_ = 0;
  int errors_ = 0;
  // Raised before use, so the first declared level is 1 and 0 keeps meaning none.
  int levels_ = 0;
  std::map<std::string, int> nonterminal_index_;
  std::map<std::string, PRECEDENCE> named_levels_;
  std::string start_;
  int start_line_ = 0;
};

// A hyphen counts as part of a word, so an arrow right after a word needs a blank before it: a->b
// would be read as the word a- and then fail on the >.
bool is_word_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
}

// Strings are consumed whole, so a # inside quotes starts no comment. The first bad character or
// open string ends the work with false, and no rules are read from a partial list.
bool GRAMMAR_READER::tokenize(std::istream& in) {
  std::string text;
  int line_number = 0;
  while (std::getline(in, text)) {
    ++line_number;
    size_t i = 0;
    while (i < text.size()) {
      char c = text[i];
      if (std::isspace(static_cast<unsigned char>(c))) {
        ++i;
        continue;
      }
      if (c == '#') break;
      if (c == '"') {
        size_t close = text.find('"', i + 1);
        if (close == std::string::npos) {
          error(line_number, "unterminated string");
          return false;
        }
        lexemes_.push_back({LEX_STRING, text.substr(i + 1, close - i - 1), line_number});
        i = close + 1;
      } else if (c == '-' && i + 1 < text.size() && text[i + 1] == '>') {
        lexemes_.push_back({LEX_ARROW, "->", line_number});
        i += 2;
      } else if (c == ':' || c == '|' || c == ';') {
        LEXEME_KIND kind = c == ':' ? LEX_COLON : c == '|' ? LEX_BAR : LEX_SEMICOLON;
        lexemes_.push_back({kind, std::string(1, c), line_number});
        ++i;
      } else if (c == '%' || std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
        size_t end = i + 1;
        while (end < text.size() && is_word_char(text[end])) ++end;
        lexemes_.push_back(
            {c == '%' ? LEX_DIRECTIVE : LEX_WORD, text.substr(i, end - i), line_number});
        i = end;
      } else {
        error(line_number, std::string("unexpected character '") + c + "'");
        return false;
      }
    }
  }
  // peek, take and the lookahead for a colon rely on this last lexeme being there, even for an
  // empty file.
  lexemes_.push_back({LEX_END, "", line_number});
  return true;
}

// Rule names are known before the rules are read, so a bare word can be told apart from a
// terminal wherever it is used.
void GRAMMAR_READER::collect_nonterminals() {
  // Takes index 0, so names from the file start at 1. No word can contain a $, so it cannot clash
  // with a rule name.
  grammar_.nonterminals.push_back("$start");
  for (size_t i = 0; i + 1 < lexemes_.size(); ++i) {
    if (lexemes_[i].kind != LEX_WORD || lexemes_[i + 1].kind != LEX_COLON) continue;
    const std::string& name = lexemes_[i].text;
    if (nonterminal_index_.count(name)) continue;
    if (terminal_by_text(name) >= 0) error(lexemes_[i].line, "'" + name + "' is also a token");
    // Read before the push, the count is the index the name is about to get.
    nonterminal_index_[name] = grammar_.nonterminal_count();
    grammar_.nonterminals.push_back(name);
  }
}

int GRAMMAR_READER::terminal_by_text(const std::string& text) const {
  if (text == "error") return grammar_.error_token();
  for (int kind = 0; kind < grammar_.token_count(); ++kind)
    if (grammar_.token_texts[kind] == text) return kind;
  return -1;
}

// A bare word is tried as a rule name first, while quoted text can only be a terminal. Returns -1
// after reporting an unknown symbol, and read_alternative then leaves it out of the production.
int GRAMMAR_READER::symbol_of(const LEXEME& lexeme) {
  if (lexeme.kind == LEX_WORD) {
    auto found = nonterminal_index_.find(lexeme.text);
    if (found != nonterminal_index_.end()) return grammar_.nonterminal_symbol(found->second);
  }
  int terminal = terminal_by_text(lexeme.text);
  if (terminal < 0) error(lexeme.line, "unknown symbol '" + lexeme.text + "'");
  return terminal;
}

// Actions are shared by name: add, sub, add give 0, 1, 0.
int GRAMMAR_READER::action_index(const std::string& name) {
  for (size_t i = 0; i < grammar_.actions.size(); ++i)
    if (grammar_.actions[i] == name) return static_cast<int>(i);
  grammar_.actions.push_back(name);
  return static_cast<int>(grammar_.actions.size()) - 1;
}

std::vector<LEXEME> GRAMMAR_READER::rest_of_line(int line) {
  std::vector<LEXEME> items;
  while (peek().kind != LEX_END && peek().line == line) items.push_back(take());
  return items;
}

void GRAMMAR_READER::read_precedence(ASSOCIATIVITY assoc, int line) {
  // One level for the whole line: with %left "+" followed by %left "*", + gets 1, and * gets 2 and
  // binds tighter.
  PRECEDENCE level{++levels_, assoc};
  for (const LEXEME& item : rest_of_line(line)) {
    // An upper-case bare word is always a level name here, so a token text that starts with an
    // upper-case letter must be quoted.
    int terminal = item.kind == LEX_WORD && std::isupper(static_cast<unsigned char>(item.text[0]))
                       ? -1
                       : terminal_by_text(item.text);
    if (terminal >= 0) {
      if (grammar_.terminal_precedence[terminal].level)
        error(line, "precedence of " + item.text + " declared twice");
      grammar_.terminal_precedence[terminal] = level;
    } else if (item.kind == LEX_WORD) {
      named_levels_[item.text] = level;
    } else {
      error(line, "unknown terminal \"" + item.text + "\"");
    }
  }
}

void GRAMMAR_READER::read_directive() {
  LEXEME directive = take();
  int line = directive.line;
  if (directive.text == "%left" || directive.text == "%right" || directive.text == "%nonassoc") {
    read_precedence(directive.text == "%left"    ? ASSOC_LEFT
                    : directive.text == "%right" ? ASSOC_RIGHT
                                                 : ASSOC_NONASSOC,
                    line);
    return;
  }
  // Taken before any check, so a malformed directive is consumed and reading resumes on the next
  // line.
  std::vector<LEXEME> args = rest_of_line(line);
  if (directive.text == "%start" && args.size() == 1) {
    start_ = args[0].text;
    start_line_ = line;
  } else if (directive.text == "%shift" && args.size() == 2) {
    int terminal = terminal_by_text(args[0].text);
    // The end of input and error are terminals too, but shift_action has slots for token kinds
    // only.
    if (terminal < 0 || terminal >= grammar_.token_count())
      error(line, "%shift needs a token, not '" + args[0].text + "'");
    else
      grammar_.shift_action[terminal] = action_index(args[1].text);
  } else if (directive.text == "%goto" && args.size() == 2) {
    auto found = nonterminal_index_.find(args[0].text);
    if (found == nonterminal_index_.end())
      error(line, "%goto needs a nonterminal, not '" + args[0].text + "'");
    else
      grammar_.nonterminal_action[found->second] = action_index(args[1].text);
  } else {
    error(line, "malformed directive " + directive.text);
  }
}

// For a bare word a level name wins over a terminal of the same text; a quoted one goes straight
// to the terminals. Levels are looked up as the file is read, so they must be declared above the
// rule that uses them.
bool GRAMMAR_READER::precedence_of(const LEXEME& lexeme, PRECEDENCE& out) {
  auto named = named_levels_.find(lexeme.text);
  if (lexeme.kind == LEX_WORD && named != named_levels_.end()) {
    out = named->second;
    return true;
  }
  int terminal = terminal_by_text(lexeme.text);
  if (terminal >= 0 && grammar_.terminal_precedence[terminal].level) {
    out = grammar_.terminal_precedence[terminal];
    return true;
  }
  error(lexeme.line, "%prec names no precedence level: " + lexeme.text);
  return false;
}

// Collects parts until a lexeme that cannot belong to an alternative, normally | or ;, which stays
// for read_rule to judge. Each alternative becomes a production of its own.
void GRAMMAR_READER::read_alternative(int lhs) {
  PRODUCTION production;
  production.lhs = lhs;
  production.line = peek().line;
  bool explicit_precedence = false;
  bool empty = false;
  for (;;) {
    const LEXEME& lexeme = peek();
    if (lexeme.kind == LEX_WORD || lexeme.kind == LEX_STRING) {
      int symbol = symbol_of(take());
      if (symbol >= 0) production.rhs.push_back(symbol);
    } else if (lexeme.kind == LEX_DIRECTIVE && lexeme.text == "%empty") {
      take();
      empty = true;
    } else if (lexeme.kind == LEX_DIRECTIVE && lexeme.text == "%prec") {
      take();
      explicit_precedence = precedence_of(take(), production.precedence);
    } else if (lexeme.kind == LEX_ARROW) {
      take();
      if (peek().kind != LEX_WORD)
        error(peek().line, "action name expected after ->");
      else
        production.action = action_index(take().text);
    } else {
      break;
    }
  }
  if (empty && !production.rhs.empty()) error(production.line, "%empty with symbols");
  if (!empty && production.rhs.empty()) error(production.line, "empty alternative needs %empty");
  // The last terminal with a level wins: with + at 1 and * at 2, a right-hand side containing +
  // and then * gets 2. A failed %prec also ends up here.
  if (!explicit_precedence) {
    for (int symbol : production.rhs)
      if (grammar_.is_terminal(symbol) && grammar_.terminal_precedence[symbol].level)
        production.precedence = grammar_.terminal_precedence[symbol];
  }
  grammar_.productions.push_back(production);
}

void GRAMMAR_READER::read_rule() {
  LEXEME name = take();
  take();  // ':'
  // collect_nonterminals has seen each word that stands before a colon, so this lookup does not
  // insert.
  int lhs = nonterminal_index_[name.text];
  for (;;) {
    read_alternative(lhs);
    if (peek().kind == LEX_BAR) {
      take();
      continue;
    }
    if (peek().kind == LEX_SEMICOLON) {
      take();
      return;
    }
    error(peek().line, "'|' or ';' expected, found '" + peek().text + "'");
    // Skip to the end of this rule so one slip reports once.
    while (peek().kind != LEX_END && peek().kind != LEX_SEMICOLON) take();
    // Drops the semicolon, or does nothing at the end of the file.
    take();
    return;
  }
}

// Adds production 0, start -> declared start symbol, and checks that every nonterminal
// has a rule.
void GRAMMAR_READER::finish() {
  if (grammar_.nonterminal_count() < 2) {
    error(1, "no rules");
    return;
  }
  int start = 1;
  if (!start_.empty()) {
    auto found = nonterminal_index_.find(start_);
    if (found == nonterminal_index_.end())
      error(start_line_, "unknown start symbol " + start_);
    else
      start = found->second;
  }
  PRODUCTION accept;
  accept.lhs = 0;
  accept.rhs = {grammar_.nonterminal_symbol(start)};
  // Inserting at the front shifts the other productions by one, which is possible here because the
  // reader has stored no production index yet.
  grammar_.productions.insert(grammar_.productions.begin(), accept);
  // A name can be collected and still have no production: in a : x b : y ; the missing semicolon
  // makes the error recovery in read_rule skip the rule of b.
  std::vector<bool> defined(grammar_.nonterminal_count(), false);
  for (const PRODUCTION& p : grammar_.productions) defined[p.lhs] = true;
  for (int n = 1; n < grammar_.nonterminal_count(); ++n)
    if (!defined[n]) error(1, "nonterminal " + grammar_.nonterminals[n] + " has no rule");
}

int GRAMMAR_READER::read() {
  std::ifstream in(path_);
  if (!in) {
    std::cerr << path_ << ": cannot open\n";
    return 1;
  }
  // The order matters: these tables need the token kinds, nonterminal_action needs the collected
  // names, and finish needs the productions of the rules.
  grammar_.terminal_precedence.assign(grammar_.terminal_count(), PRECEDENCE{});
  grammar_.shift_action.assign(grammar_.token_count(), -1);
  if (!tokenize(in)) return errors_;
  collect_nonterminals();
  grammar_.nonterminal_action.assign(grammar_.nonterminal_count(), -1);
  while (peek().kind != LEX_END) {
    if (peek().kind == LEX_DIRECTIVE) {
      read_directive();
    } else if (peek().kind == LEX_WORD && lexemes_[position_ + 1].kind == LEX_COLON) {
      read_rule();
    } else {
      error(peek().line, "rule or directive expected, found '" + peek().text + "'");
      // Takes one lexeme so that the loop moves on.
      take();
    }
  }
  finish();
  return errors_;
}

}  // namespace

int read_grammar(const std::string& path, GRAMMAR& grammar) {
  return GRAMMAR_READER(path, grammar).read();
}
