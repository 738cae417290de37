// The table generator on small grammars: precedence settles conflicts as declared, and
// what it cannot settle, or cannot read, is an error.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "grammar.h"
#include "lalr.h"

namespace {

class GeneratorTest : public testing::Test {
 protected:
  void SetUp() override {
    std::ofstream kinds(kinds_path_);
    kinds << "// kinds\nTOK(PLUS, \"+\")\nTOK(STAR, \"*\")\nTOK(LESS, \"<\")\n"
             "TOK(ASSIGN, \"=\")\nTOK(ID, \"id\")\nTOK(VOID, \"void\")\nTOK(COMMA, \",\")\n";
  }
  void TearDown() override {
    std::remove(kinds_path_.c_str());
    std::remove(grammar_path_.c_str());
  }

  // Reads `text` as a grammar; the read errors are returned.
  int read(const std::string& text) {
    std::ofstream(grammar_path_) << text;
    grammar_ = GRAMMAR();
    int errors = read_token_kinds(kinds_path_, grammar_);
    return errors + read_grammar(grammar_path_, grammar_);
  }

  int production(const std::string& text) const {
    for (size_t p = 0; p < grammar_.productions.size(); ++p)
      if (grammar_.production_text(p) == text) return static_cast<int>(p);
    ADD_FAILURE() << "no production " << text;
    return -1;
  }

  // The entry for `token` in the state that reduces by `reduced` on some other terminal,
  // that is, right after that production's right-hand side.
  TABLE_ENTRY entry_after(const PARSE_TABLE_SET& tables, const std::string& reduced,
                          int token) const {
    int p = production(reduced);
    for (int s = 0; s < tables.state_count; ++s)
      for (const TABLE_ENTRY& e : tables.action[s])
        if (e.kind == ENTRY_REDUCE && e.value == p) return tables.action[s][token];
    ADD_FAILURE() << "no state reduces " << reduced;
    return {};
  }

  // Per test, since CTest runs the tests of this file in parallel.
  std::string test_name_ = testing::UnitTest::GetInstance()->current_test_info()->name();
  std::string kinds_path_ = testing::TempDir() + "lalr_gen_" + test_name_ + ".def";
  std::string grammar_path_ = testing::TempDir() + "lalr_gen_" + test_name_ + ".grammar";
  GRAMMAR grammar_;
};

constexpr int PLUS = 0, STAR = 1, LESS = 2, ASSIGN = 3;

const char* const EXPRESSION_RULES =
    "e : e \"+\" e -> add | e \"*\" e -> mul | e \"<\" e -> less | e \"=\" e -> assign\n"
    "  | id ;\n";

TEST_F(GeneratorTest, PrecedenceAndAssociativity) {
  ASSERT_EQ(read("%right \"=\"\n%nonassoc \"<\"\n%left \"+\"\n%left \"*\"\n" +
                 std::string(EXPRESSION_RULES)),
            0);
  PARSE_TABLE_SET tables = build_parse_tables(grammar_, nullptr);
  EXPECT_EQ(tables.conflicts_unresolved, 0);
  EXPECT_EQ(tables.conflicts_resolved, 16);  // 4 operators after each of 4 binary rules
  // Tighter binds first, left associativity reduces, right associativity shifts.
  EXPECT_EQ(entry_after(tables, "e -> e \"+\" e", STAR).kind, ENTRY_SHIFT);
  EXPECT_EQ(entry_after(tables, "e -> e \"*\" e", PLUS).kind, ENTRY_REDUCE);
  EXPECT_EQ(entry_after(tables, "e -> e \"+\" e", PLUS).kind, ENTRY_REDUCE);
  EXPECT_EQ(entry_after(tables, "e -> e \"=\" e", ASSIGN).kind, ENTRY_SHIFT);
  // Nonassociative operators do not chain.
  EXPECT_EQ(entry_after(tables, "e -> e \"<\" e", LESS).kind, ENTRY_ERROR);
  EXPECT_EQ(entry_after(tables, "e -> e \"<\" e", PLUS).kind, ENTRY_SHIFT);
}

TEST_F(GeneratorTest, PrecOverridesTheLastTerminal) {
  ASSERT_EQ(read("%left \"+\"\n%left \"*\"\n%right NEG\n"
                 "e : e \"+\" e -> add | e \"*\" e -> mul | \"+\" e -> neg %prec NEG | id ;\n"),
            0);
  PARSE_TABLE_SET tables = build_parse_tables(grammar_, nullptr);
  EXPECT_EQ(tables.conflicts_unresolved, 0);
  EXPECT_EQ(entry_after(tables, "e -> \"+\" e", STAR).kind, ENTRY_REDUCE);
}

TEST_F(GeneratorTest, ConflictsWithoutPrecedenceAreErrors) {
  ASSERT_EQ(read(EXPRESSION_RULES), 0);
  EXPECT_EQ(build_parse_tables(grammar_, nullptr).conflicts_unresolved, 16);
  // Half a declaration still leaves the other operators' conflicts open.
  ASSERT_EQ(read("%left \"+\"\n" + std::string(EXPRESSION_RULES)), 0);
  EXPECT_EQ(build_parse_tables(grammar_, nullptr).conflicts_unresolved, 15);
}

TEST_F(GeneratorTest, ReduceReduceGoesToTheHigherLevel) {
  const char* rules =
      "list : %empty -> none | \"void\" -> none VOID_LIST_PREC | item | list \",\" item ;\n"
      "item : type id | type ;\n"
      "type : \"void\" -> void_type VOID_TYPE_PREC | id ;\n";
  std::string with_levels = std::string("%nonassoc VOID_TYPE\n%nonassoc VOID_LIST\n") + rules;
  auto replace = [](std::string text, const std::string& from, const std::string& to) {
    for (size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
    return text;
  };
  ASSERT_EQ(read(replace(replace(with_levels, "VOID_LIST_PREC", "%prec VOID_LIST"),
                         "VOID_TYPE_PREC", "%prec VOID_TYPE")),
            0);
  PARSE_TABLE_SET tables = build_parse_tables(grammar_, nullptr);
  EXPECT_EQ(tables.conflicts_unresolved, 0);
  TABLE_ENTRY entry = entry_after(tables, "type -> \"void\"", 6 /* "," */);
  EXPECT_EQ(entry.kind, ENTRY_REDUCE);
  EXPECT_EQ(entry.value, production("list -> \"void\""));
  // Without levels the choice is not the generator's to make.
  ASSERT_EQ(read(replace(replace(rules, "VOID_LIST_PREC", ""), "VOID_TYPE_PREC", "")), 0);
  EXPECT_GT(build_parse_tables(grammar_, nullptr).conflicts_unresolved, 0);
}

TEST_F(GeneratorTest, ReadErrors) {
  const char* bad[] = {
      "e : e \"-\" e | id ;\n",                // no such token
      "e : f ;\n",                             // neither token nor rule
      "e : id -> ;\n",                         // action name missing
      "e : ;\n",                               // empty without %empty
      "e : id\n",                              // rule not closed
      "%left \"+\"\n%left \"+\"\ne : id ;\n",  // one token, two levels
      "e : id %prec NOWHERE ;\n",              // unknown level
      "%shift e act\ne : id ;\n",              // %shift of a nonterminal
      "id : e ; e : id ;\n",                   // a rule named like a token
  };
  for (const char* text : bad) EXPECT_GT(read(text), 0) << text;
  ASSERT_EQ(read("%shift id push\n%goto e reached\ne : id -> make ;\n"), 0);
  ASSERT_EQ(grammar_.actions.size(), 3u);
  EXPECT_EQ(grammar_.shift_action[4], 0);
  EXPECT_EQ(grammar_.nonterminal_action[1], 1);
}

TEST_F(GeneratorTest, AcceptsThroughTheStartProduction) {
  ASSERT_EQ(read("%start s\nt : id ;\ns : t t ;\n"), 0);
  PARSE_TABLE_SET tables = build_parse_tables(grammar_, nullptr);
  EXPECT_EQ(tables.go_to[0][0], GOTO_ACCEPT);
  EXPECT_EQ(grammar_.production_text(0), "$start -> s");
  // The state after the start symbol reduces production 0 at the end of input only.
  int after_start = tables.go_to[0][2];
  ASSERT_GE(after_start, 0);
  TABLE_ENTRY at_end = tables.action[after_start][grammar_.end_of_input()];
  EXPECT_EQ(at_end.kind, ENTRY_REDUCE);
  EXPECT_EQ(at_end.value, 0);
  EXPECT_EQ(tables.action[after_start][4].kind, ENTRY_ERROR);
}

}  // namespace
