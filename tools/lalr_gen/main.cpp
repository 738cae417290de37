// lalr_gen: reads a token kind list and a grammar, builds the LALR(1) tables and writes
// them as constant C++ data. Prints its counts; fails on an unresolved conflict, and when
// --expect-precedence is given, on any other number of conflicts resolved by precedence
// (a grammar edit that adds or removes one must say so).
//
//   lalr_gen --tokens kinds.def --grammar file.grammar [--expect-precedence N]
//            [--prefix P --include header --header out.h --source out.cpp]
//            [--report states.txt]
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

#include "grammar.h"
#include "lalr.h"
#include "table_writer.h"

namespace {

int usage() {
  std::cerr << "usage: lalr_gen --tokens kinds.def --grammar file.grammar "
               "[--expect-precedence N] [--prefix P --include driver.h --header out.h "
               "--source out.cpp] [--report file]\n";
  return 2;
}

std::string base_name(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> options;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strncmp(argv[i], "--", 2) != 0) return usage();
    options[argv[i] + 2] = argv[i + 1];
  }
  if (argc % 2 == 0 || !options.count("tokens") || !options.count("grammar")) return usage();

  GRAMMAR grammar;
  if (read_token_kinds(options["tokens"], grammar)) return 1;
  if (read_grammar(options["grammar"], grammar)) return 1;

  std::string report;
  bool want_report = options.count("report") > 0;
  PARSE_TABLE_SET tables = build_parse_tables(grammar, want_report ? &report : nullptr);
  std::string name = base_name(options["grammar"]);
  std::cout << "lalr_gen: " << name << ": " << tables.state_count << " states, "
            << grammar.token_count() << " terminal columns, " << grammar.nonterminal_count()
            << " nonterminals, " << grammar.productions.size() << " productions, "
            << tables.conflicts_resolved << " conflicts resolved by precedence\n";
  if (want_report) {
    std::ofstream out(options["report"]);
    out << report;
  }
  if (tables.conflicts_unresolved) {
    std::cerr << name << ": " << tables.conflicts_unresolved << " unresolved conflicts\n";
    return 1;
  }
  if (options.count("expect-precedence")) {
    const std::string& expected = options["expect-precedence"];
    if (expected != std::to_string(tables.conflicts_resolved)) {
      std::cerr << name << ": " << tables.conflicts_resolved
                << " conflicts resolved by precedence, expected " << expected << "\n";
      return 1;
    }
  }
  if (options.count("header") || options.count("source")) {
    TABLE_OUTPUT output{name, options["prefix"], options["include"], options["header"],
                        options["source"]};
    if (output.prefix.empty() || output.driver_header.empty() || output.header_path.empty() ||
        output.source_path.empty())
      return usage();
    if (!write_tables(grammar, tables, output)) return 1;
  }
  return 0;
}
