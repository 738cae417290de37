/*
 * Turns the .def and .lex files into a TOKEN_RULES: the list of kinds, one NFA for all modes, and
 * the skip sets. read_kinds has to run before read_rules, because a kind's index in the list is
 * the number that rules and directives refer to. RULES_READER then handles one line at a time and
 * carries the mode, the definitions and the next priority from line to line, so the order of lines
 * matters. Each rule is compiled into the shared NFA and its end state tagged with mode, kind and
 * priority. The first error ends the reading and leaves the result partly filled.
 */
#include "rules.h"

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

std::string trim(const std::string& s) {
  // Including \r makes files with CRLF line ends read the same.
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// Splits "WORD rest" at the first blank.
void split_word(const std::string& line, std::string* word, std::string* rest) {
  // Expects trimmed text, since a leading blank would give an empty word. Without any blank the
  // whole line is the word.
  size_t blank = line.find_first_of(" \t");
  *word = line.substr(0, blank);
  *rest = blank == std::string::npos ? "" : trim(line.substr(blank));
}

int find_kind(const std::vector<TOKEN_KIND>& kinds, const std::string& name) {
  for (size_t i = 0; i < kinds.size(); ++i)
    if (kinds[i].name == name) return static_cast<int>(i);
  return -1;
}

// A pattern that matches `text` exactly, every byte escaped.
std::string literal_pattern(const std::string& text) {
  // Hex escapes spare any care for quotes or operators in the text: "if" becomes "\x69\x66",
  // quotes included.
  std::string p = "\"";
  char hex[8];
  for (unsigned char c : text) {
    std::snprintf(hex, sizeof hex, "\\x%02X", c);
    p += hex;
  }
  return p + "\"";
}

class RULES_READER {
 public:
  RULES_READER(TOKEN_RULES& rules, std::string& error) : rules_(rules), error_(error) {}

  bool read(std::istream& in, const std::string& path) {
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
      // Counts blank and comment lines too, so that messages give the line an editor shows.
      ++number;
      line = trim(line);
      if (line.empty() || line[0] == '#') continue;
      if (!read_line(line)) {
        error_ = path + ":" + std::to_string(number) + ": " + error_;
        return false;
      }
    }
    return check_complete(path);
  }

 private:
  bool fail(const std::string& message) {
    error_ = message;
    return false;
  }

  bool read_line(const std::string& line) {
    std::string word, rest;
    split_word(line, &word, &rest);
    if (word[0] == '%') return directive(word, rest);
    // Tested before the kinds, and only with a blank after the '=': "X = a" defines X, while "X
    // ==" is a rule whose pattern is "==".
    if (rest.size() > 1 && rest[0] == '=' && (rest[1] == ' ' || rest[1] == '\t')) {
      // Stored as text and compiled only where used, so a definition may name one that comes
      // later, as long as both precede the rule that needs them.
      definitions_[word] = trim(rest.substr(1));
      return true;
    }
    int kind = find_kind(rules_.kinds, word);
    if (kind < 0) return fail("unknown token kind " + word);
    return add_rule(kind, rest, next_priority_++, word);
  }

  bool kind_argument(const std::string& name, int* kind) {
    *kind = find_kind(rules_.kinds, name);
    return *kind >= 0 || fail("unknown token kind " + name);
  }

  bool directive(const std::string& word, const std::string& rest) {
    std::string first, second;
    split_word(rest, &first, &second);
    if (word == "%mode") {
      mode_ = std::atoi(first.c_str());
      if (mode_ < 0 || mode_ > 15) return fail("mode out of range");
      // Declaring mode 2 first gives three modes, 0 and 1 with empty skip sets. Returning to a
      // lower mode keeps the count and the sets.
      if (mode_ >= rules_.mode_count) {
        rules_.mode_count = mode_ + 1;
        rules_.skip.resize(rules_.mode_count);
      }
      return true;
    }
    // Guards the index into rules_.skip below, which would otherwise be -1.
    if (mode_ < 0) return fail("%mode expected first");
    if (word == "%skip") return skip(rest);
    if (word == "%literals") return literals(rest);
    if (word == "%line_comment") return kind_argument(first, &rules_.line_comment_kind);
    if (word == "%block_comment") return kind_argument(first, &rules_.block_comment_kind);
    if (word == "%comment_end") {
      // Its range is checked only in check_complete(), because the mode may be declared further
      // down.
      rules_.comment_mode = std::atoi(second.c_str());
      return kind_argument(first, &rules_.comment_end_kind);
    }
    return fail("unknown directive " + word);
  }

  // The skip set is given as a pattern of one byte class.
  bool skip(const std::string& pattern) {
    // A separate NFA keeps the skip pattern's states out of the token automaton.
    NFA scratch;
    FRAGMENT f;
    if (!compile_pattern(pattern, definitions_, scratch, &f, &error_)) return false;
    int edges = 0;
    for (const NFA_STATE& s : scratch.states) {
      if (s.target < 0) continue;
      // Several %skip lines in one mode add up.
      rules_.skip[mode_] |= s.on;
      ++edges;
    }
    return edges == 1 || fail("%skip takes one byte class");
  }

  bool literals(const std::string& macros) {
    std::istringstream words(macros);
    std::string macro;
    while (words >> macro) {
      for (size_t k = 0; k < rules_.kinds.size(); ++k) {
        if (rules_.kinds[k].macro != macro) continue;
        // All literals share one priority, below that of every pattern rule, so file order plays
        // no part between a keyword and an identifier.
        if (!add_rule(static_cast<int>(k), literal_pattern(rules_.kinds[k].text), LITERAL_PRIORITY,
                      rules_.kinds[k].name))
          return false;
      }
    }
    return true;
  }

  bool add_rule(int kind, const std::string& pattern, int priority, const std::string& name) {
    if (mode_ < 0) return fail("%mode expected first");
    if (has_rule_[kind]) return fail("second rule for " + name);
    FRAGMENT f;
    if (!compile_pattern(pattern, definitions_, rules_.nfa, &f, &error_)) return false;
    rules_.nfa.starts.push_back(f.start);
    // Each compiled pattern ends in a state of its own, so this does not overwrite another rule's
    // entry.
    rules_.nfa.accepts[f.end] = NFA_ACCEPT{mode_, kind, priority, name};
    has_rule_[kind] = true;
    return true;
  }

  bool check_complete(const std::string& path) {
    // Runs after the last line, so these messages name the path but no line.
    for (size_t k = 0; k < rules_.kinds.size(); ++k)
      if (!has_rule_[k]) return fail(path + ": no rule for " + rules_.kinds[k].name);
    if (rules_.block_comment_kind >= 0 && (rules_.comment_end_kind < 0 || rules_.comment_mode < 0 ||
                                           rules_.comment_mode >= rules_.mode_count))
      return fail(path + ": %block_comment needs %comment_end with a defined mode");
    return true;
  }

  TOKEN_RULES& rules_;
  // The caller's string; compile_pattern() writes into it directly and read() puts the path and
  // line in front.
  std::string& error_;
  DEFINITIONS definitions_;
  std::map<int, bool> has_rule_;
  int mode_ = -1;
  int next_priority_ = LITERAL_PRIORITY + 1;
};

}  // namespace

bool read_kinds(const std::string& path, std::vector<TOKEN_KIND>* kinds, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot open " + path;
    return false;
  }
  // MACRO(NAME, "text") — the texts of the token tables hold no escapes.
  static const std::regex entry(R"(^\s*([A-Z_]+)\(\s*([A-Z_0-9]+)\s*,\s*\"([^\"]*)\"\s*\)\s*$)");
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    // Lines of another shape, such as comments and directives, are passed over. KEYWORD(IF, "if")
    // is stored as name IF, macro KEYWORD, text if.
    if (std::regex_match(line, m, entry)) kinds->push_back({m[2], m[1], m[3]});
  }
  if (kinds->empty()) {
    *error = path + ": no token kinds";
    return false;
  }
  return true;
}

bool read_rules(const std::string& path, TOKEN_RULES* rules, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot open " + path;
    return false;
  }
  return RULES_READER(*rules, *error).read(in, path);
}
