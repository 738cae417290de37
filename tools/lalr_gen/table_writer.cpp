#include "table_writer.h"

#include <fstream>
#include <iostream>
#include <sstream>

namespace {

std::string base_name(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string header_text(const GRAMMAR& g, const TABLE_OUTPUT& o) {
  std::ostringstream out;
  out << "// generated from " << o.grammar_name << " by lalr_gen, do not edit\n"
      << "#pragma once\n\n#include \"" << o.driver_header << "\"\n\n"
      << "// The methods the tables call, in action id order: ACTION(name).\n"
      << "#define " << o.prefix << "_PARSE_ACTIONS(ACTION)";
  for (const std::string& name : g.actions) out << " \\\n  ACTION(" << name << ")";
  out << "\n\nenum " << o.prefix << "_PARSE_ACTION : int {\n";
  for (size_t i = 0; i < g.actions.size(); ++i)
    out << "  " << o.prefix << "_ACTION_" << g.actions[i] << " = " << i << ",\n";
  out << "};\n\nextern const PARSE_TABLES " << o.prefix << "_PARSE_TABLES;\n";
  return out.str();
}

void write_entries(std::ostream& out, const char* name,
                   const std::vector<std::vector<TABLE_ENTRY>>& rows, int first, int count) {
  out << "constexpr PARSE_ENTRY " << name << "[] = {\n";
  for (size_t s = 0; s < rows.size(); ++s) {
    out << "  /* " << s << " */";
    for (int t = first; t < first + count; ++t)
      out << " {" << rows[s][t].kind << ", " << rows[s][t].value << "},";
    out << "\n";
  }
  out << "};\n\n";
}

std::string action_id(const GRAMMAR& g, const TABLE_OUTPUT& o, int action) {
  return action < 0 ? "-1" : o.prefix + "_ACTION_" + g.actions[action];
}

void write_action_list(std::ostream& out, const GRAMMAR& g, const TABLE_OUTPUT& o, const char* name,
                       const std::vector<int>& actions, const std::vector<std::string>& labels) {
  out << "constexpr short " << name << "[] = {\n";
  for (size_t i = 0; i < actions.size(); ++i)
    out << "  " << action_id(g, o, actions[i]) << ",  // " << labels[i] << "\n";
  out << "};\n\n";
}

std::string source_text(const GRAMMAR& g, const PARSE_TABLE_SET& t, const TABLE_OUTPUT& o) {
  std::ostringstream out;
  out << "// generated from " << o.grammar_name << " by lalr_gen, do not edit\n"
      << "#include \"" << base_name(o.header_path) << "\"\n\nnamespace {\n\n"
      << "// Entries {kind, value}: kind 0 error, 1 shift to state value, 2 reduce by "
         "production value.\n";
  write_entries(out, "ACTIONS", t.action, 0, g.token_count());
  write_entries(out, "END_OF_INPUT_ACTIONS", t.action, g.end_of_input(), 1);
  write_entries(out, "ERROR_TOKEN_ACTIONS", t.action, g.error_token(), 1);
  out << "// [state][nonterminal]: next state; " << GOTO_ACCEPT << " accepts, " << GOTO_NONE
      << " never happens.\nconstexpr short GOTOS[] = {\n";
  for (int s = 0; s < t.state_count; ++s) {
    out << "  /* " << s << " */";
    for (int v : t.go_to[s]) out << " " << v << ",";
    out << "\n";
  }
  out << "};\n\n// {action, right-hand symbols, left-hand nonterminal}\n"
      << "constexpr PARSE_PRODUCTION PRODUCTIONS[] = {\n";
  for (size_t p = 0; p < g.productions.size(); ++p) {
    const PRODUCTION& production = g.productions[p];
    out << "  {" << action_id(g, o, production.action) << ", " << production.rhs.size() << ", "
        << production.lhs << "},  // " << p << ": " << g.production_text(p) << "\n";
  }
  out << "};\n\n";
  std::vector<std::string> token_labels, nonterminal_labels;
  for (int k = 0; k < g.token_count(); ++k) token_labels.push_back(g.symbol_name(k));
  for (const std::string& n : g.nonterminals) nonterminal_labels.push_back(n);
  write_action_list(out, g, o, "SHIFT_ACTIONS", g.shift_action, token_labels);
  write_action_list(out, g, o, "NONTERMINAL_ACTIONS", g.nonterminal_action, nonterminal_labels);
  out << "}  // namespace\n\nconst PARSE_TABLES " << o.prefix << "_PARSE_TABLES = {\n"
      << "  " << t.state_count << ", " << g.token_count() << ", " << g.nonterminal_count() << ", "
      << g.productions.size() << ",\n"
      << "  ACTIONS, END_OF_INPUT_ACTIONS, ERROR_TOKEN_ACTIONS, GOTOS, PRODUCTIONS,\n"
      << "  SHIFT_ACTIONS, NONTERMINAL_ACTIONS,\n};\n";
  return out.str();
}

bool write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  if (!out) {
    std::cerr << path << ": cannot write\n";
    return false;
  }
  return true;
}

}  // namespace

bool write_tables(const GRAMMAR& grammar, const PARSE_TABLE_SET& tables,
                  const TABLE_OUTPUT& output) {
  return write_file(output.header_path, header_text(grammar, output)) &&
         write_file(output.source_path, source_text(grammar, tables, output));
}
