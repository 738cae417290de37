// scanner_gen: builds the scanner tables of one token set.
//
//   scanner_gen RULES.lex KINDS.def KIND_HEADER KIND_PREFIX TABLE_NAME OUT.cpp
//
// Prints its counts; exits non-zero (and writes nothing) on any error in the rules.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "dfa.h"
#include "emit.h"
#include "rules.h"

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr,
                 "usage: scanner_gen RULES.lex KINDS.def KIND_HEADER KIND_PREFIX TABLE_NAME "
                 "OUT.cpp\n");
    return 2;
  }
  std::string rules_path = argv[1], kinds_path = argv[2];
  EMIT_OPTIONS options{argv[5], argv[3], argv[4], ""};
  std::string error;
  TOKEN_RULES rules;
  SCANNER_DFA dfa;
  if (!read_kinds(kinds_path, &rules.kinds, &error) || !read_rules(rules_path, &rules, &error) ||
      !build_dfa(rules, &dfa, &error)) {
    std::fprintf(stderr, "scanner_gen: %s\n", error.c_str());
    return 1;
  }
  // Name the inputs by their file names only, so the output does not depend on where the
  // tree is checked out.
  auto base = [](const std::string& p) { return p.substr(p.find_last_of('/') + 1); };
  options.sources = base(rules_path) + " and " + base(kinds_path);
  std::ostringstream text;
  emit_tables(text, rules, dfa, options);
  std::ofstream out(argv[6], std::ios::binary);
  out << text.str();
  if (!out.flush()) {
    std::fprintf(stderr, "scanner_gen: cannot write %s\n", argv[6]);
    return 1;
  }
  std::printf("scanner_gen: %s: %zu kinds, %d classes, %d states, %d modes\n",
              options.table_name.c_str(), rules.kinds.size(), dfa.class_count, dfa.state_count(),
              rules.mode_count);
  return 0;
}
