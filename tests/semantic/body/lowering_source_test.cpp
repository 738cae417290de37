// The lowering that the back end relies on, shown as instruction dumps of real sources
// after the body pass and the post-pass.
#include <gtest/gtest.h>

#include "checked_source.h"
#include "instruction_printer.h"

namespace {

// One source and the full dump expected for one of its methods. The source and method name are
// turned into std::string when the case runs, so neither may be null.
struct LOWERING_CASE {
  const char* what;
  const char* source;
  // A bare name such as "f" picks a function, while "A.auto" picks the automaton body of type A.
  const char* method;
  // Compared as one string, so the index that starts each line, the flags and the final newline
  // all have to match.
  const char* code;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// LOWERING_CASE. Without it, a failing case would be reported as the raw bytes of the struct
// instead of its description.
void PrintTo(const LOWERING_CASE& c, std::ostream* out) { *out << c.what; }

// Holds no state: each case builds its own CHECKED_SOURCE, so rows can declare the same names,
// such as `auto A`, without clashing.
class Lowering : public ::testing::TestWithParam<LOWERING_CASE> {};

TEST_P(Lowering, ProducesTheExpectedCode) {
  const LOWERING_CASE& c = GetParam();
  CHECKED_SOURCE checked(c.source);
  // Compared before the count, so that a rejected source shows its messages in the failure. Both
  // checks are fatal because the code looked up below is only worth comparing when the checker
  // accepted the source.
  ASSERT_EQ(checked.output(), "");
  ASSERT_EQ(checked.errors, 0);
  EXPECT_EQ(print_code(checked.code_of(c.method)), c.code);
}

// Square brackets hold operands, mostly instruction indices; braces hold declarations, those a
// jump releases or those in view at a label. A VARIABLE marked `->f` carries a parameter index
// instead, so `VARIABLE [0] b` means parameter 0, not the BLOCK_OPEN at 0. In the second row x is
// the LOCAL at 6: `break` jumps to the exit label 18, `continue` and the back-edge to label 1, and
// since x is in view at neither label, all three carry {6}. An instruction added to a lowering
// shifts every later index and the operands that refer to it.
const LOWERING_CASE LOWERING_CASES[] = {
    {"while: the back-edge goes before the body's block close", "void f(bool b) { while (b) { } }",
     "f",
     "0 BLOCK_OPEN\n"
     "1 LABEL used\n"
     "2 VARIABLE [0] b :bool ->f used\n"
     "3 IF [2]\n"
     "4 BLOCK_OPEN\n"
     "5 GOTO [1]\n"
     "6 BLOCK_CLOSE\n"
     "7 ELSE\n"
     "8 BLOCK_OPEN\n"
     "9 BLOCK_CLOSE\n"
     "10 LABEL\n"
     "11 BLOCK_CLOSE\n"},
    {"while: break, continue and the back-edge release the body's locals",
     "void f(bool b) {\n"
     "  while (b) {\n"
     "    int x = 1;\n"
     "    if (b) break;\n"
     "    continue;\n"
     "  }\n"
     "}\n",
     "f",
     "0 BLOCK_OPEN\n"
     "1 LABEL used\n"
     "2 VARIABLE [0] b :bool ->f used\n"
     "3 IF [2]\n"
     "4 BLOCK_OPEN\n"
     "5 LITERAL 1 :int used\n"
     "6 LOCAL [5] x :int\n"
     "7 VARIABLE [0] b :bool ->f used\n"
     "8 IF [7]\n"
     "9 BLOCK_OPEN\n"
     "10 GOTO [18] {6}\n"
     "11 BLOCK_CLOSE\n"
     "12 GOTO [1] {6}\n"
     "13 GOTO [1] {6}\n"
     "14 BLOCK_CLOSE\n"
     "15 ELSE\n"
     "16 BLOCK_OPEN\n"
     "17 BLOCK_CLOSE\n"
     "18 LABEL used\n"
     "19 BLOCK_CLOSE\n"},
    {"do: the condition follows the body, continue goes to the top",
     "void f(bool b) { do { continue; } while (b) }", "f",
     "0 BLOCK_OPEN\n"
     "1 LABEL used\n"
     "2 BLOCK_OPEN\n"
     "3 GOTO [1]\n"
     "4 BLOCK_CLOSE\n"
     "5 VARIABLE [0] b :bool ->f used\n"
     "6 IF [5]\n"
     "7 GOTO [1]\n"
     "8 ELSE\n"
     "9 BLOCK_OPEN\n"
     "10 BLOCK_CLOSE\n"
     "11 LABEL\n"
     "12 BLOCK_CLOSE\n"},
    {"for: its own block, the condition, step and exit labels",
     "void f() { for (int i = 0; i < 3; i++) { continue; } }", "f",
     "0 BLOCK_OPEN\n"
     "1 BLOCK_OPEN\n"
     "2 LITERAL 0 :int used\n"
     "3 LOCAL [2] i :int\n"
     "4 LABEL {3} used\n"
     "5 VARIABLE [3] i :int used\n"
     "6 LITERAL 3 :int used\n"
     "7 LESS [5,6] :bool used\n"
     "8 IF [7]\n"
     "9 BLOCK_OPEN\n"
     "10 GOTO [14]\n"
     "11 BLOCK_CLOSE\n"
     "12 ELSE\n"
     "13 GOTO [20]\n"
     "14 LABEL {3} used\n"
     "15 BLOCK_OPEN\n"
     "16 VARIABLE [3] i :int used\n"
     "17 POST_INCREMENT [16] :int\n"
     "18 BLOCK_CLOSE\n"
     "19 GOTO [4]\n"
     "20 LABEL {3} used\n"
     "21 BLOCK_CLOSE\n"
     "22 BLOCK_CLOSE\n"},
    {"for without clauses: no condition test, no step block", "void f() { for (;;) { break; } }",
     "f",
     "0 BLOCK_OPEN\n"
     "1 BLOCK_OPEN\n"
     "2 LABEL used\n"
     "3 BLOCK_OPEN\n"
     "4 GOTO [8]\n"
     "5 BLOCK_CLOSE\n"
     "6 LABEL\n"
     "7 GOTO [2]\n"
     "8 LABEL used\n"
     "9 BLOCK_CLOSE\n"
     "10 BLOCK_CLOSE\n"},
    {"a break out of a step releases the two locals of its block",
     "void f() { step { int a = 1; int b = 2; break; } }", "f",
     "0 BLOCK_OPEN\n"
     "1 LABEL\n"
     "2 BLOCK_OPEN\n"
     "3 LITERAL 1 :int used\n"
     "4 LOCAL [3] a :int\n"
     "5 LITERAL 2 :int used\n"
     "6 LOCAL [5] b :int\n"
     "7 GOTO [9] {4,6}\n"
     "8 BLOCK_CLOSE\n"
     "9 LABEL used\n"
     "10 BLOCK_CLOSE\n"},
    {"on and otherwise: match, event variable, the current event cleared",
     "event E;\n"
     "auto A {\n"
     "  step {\n"
     "    on E { }\n"
     "    otherwise { }\n"
     "  }\n"
     "}\n",
     "A.auto",
     "0 BLOCK_OPEN\n"
     "1 LABEL\n"
     "2 BLOCK_OPEN\n"
     "3 ON_EVENT :E\n"
     "4 BLOCK_OPEN\n"
     "5 CURRENT_EVENT :E used\n"
     "6 LOCAL [5] event :E\n"
     "7 LITERAL null :null used\n"
     "8 CURRENT_EVENT :E used\n"
     "9 ASSIGN [8,7] :E\n"
     "10 BLOCK_CLOSE\n"
     "11 ELSE\n"
     "12 BLOCK_OPEN\n"
     "13 BLOCK_CLOSE\n"
     "14 ON_EVENT :null\n"
     "15 BLOCK_OPEN\n"
     "16 CURRENT_EVENT :null used\n"
     "17 LOCAL [16] event :null\n"
     "18 LITERAL null :null used\n"
     "19 CURRENT_EVENT :null used\n"
     "20 ASSIGN [19,18] :null\n"
     "21 BLOCK_CLOSE\n"
     "22 ELSE\n"
     "23 BLOCK_OPEN\n"
     "24 BLOCK_CLOSE\n"
     "25 BLOCK_CLOSE\n"
     "26 LABEL\n"
     "27 BLOCK_CLOSE\n"},
    {"three plain relaxes resume at the start of their step",
     "auto A {\n"
     "  step s {\n"
     "    relax;\n"
     "    relax;\n"
     "    relax;\n"
     "  }\n"
     "}\n",
     "A.auto",
     "0 BLOCK_OPEN\n"
     "1 LABEL used\n"
     "2 BLOCK_OPEN\n"
     "3 RELAX [1]\n"
     "4 RELAX [1]\n"
     "5 RELAX [1]\n"
     "6 BLOCK_CLOSE\n"
     "7 LABEL\n"
     "8 BLOCK_CLOSE\n"},
    {"relax step: a local declared before it lives in the relax stack, one after not",
     "auto A {\n"
     "  step {\n"
     "    int a = 1;\n"
     "    relax step;\n"
     "    int b = 2;\n"
     "    relax;\n"
     "  }\n"
     "}\n",
     "A.auto",
     "0 BLOCK_OPEN\n"
     "1 LABEL used\n"
     "2 BLOCK_OPEN\n"
     "3 LITERAL 1 :int used\n"
     "4 RELAX_LOCAL [3] a :int\n"
     "5 RELAX [6]\n"
     "6 LABEL {4} used\n"
     "7 LITERAL 2 :int used\n"
     "8 LOCAL [7] b :int\n"
     "9 RELAX [1] {4,8}\n"
     "10 BLOCK_CLOSE\n"
     "11 LABEL\n"
     "12 BLOCK_CLOSE\n"},
    {"loop and fixed endings; a goto to a step further down is patched when it appears",
     "auto A {\n"
     "  loop l { goto f; }\n"
     "  fixed f { goto l; }\n"
     "}\n",
     "A.auto",
     "0 BLOCK_OPEN\n"
     "1 LABEL used\n"
     "2 BLOCK_OPEN\n"
     "3 GOTO [7]\n"
     "4 BLOCK_CLOSE\n"
     "5 GOTO [1]\n"
     "6 LABEL\n"
     "7 LABEL used\n"
     "8 BLOCK_OPEN\n"
     "9 GOTO [1]\n"
     "10 BLOCK_CLOSE\n"
     "11 RELAX [7]\n"
     "12 LABEL\n"
     "13 BLOCK_CLOSE\n"},
    {"send to a field's automaton, post to the current object",
     "event E { int v; }\n"
     "auto B { step { } }\n"
     "auto A {\n"
     "  B other;\n"
     "  step {\n"
     "    send E(1) to other;\n"
     "    post E(2);\n"
     "  }\n"
     "}\n",
     "A.auto",
     "0 BLOCK_OPEN\n"
     "1 LABEL\n"
     "2 BLOCK_OPEN\n"
     "3 LITERAL 1 :int used\n"
     "4 NEW_OBJECT [3] :E ->E used\n"
     "5 THIS :A used\n"
     "6 MEMBER [5] other :B used\n"
     "7 SEND [4,6] ->auto\n"
     "8 LITERAL 2 :int used\n"
     "9 NEW_OBJECT [8] :E ->E used\n"
     "10 THIS :A used\n"
     "11 POST [9,10] ->auto\n"
     "12 BLOCK_CLOSE\n"
     "13 LABEL\n"
     "14 BLOCK_CLOSE\n"},
    {"subscriptions: the list's owner, then the subscriber",
     "event E;\n"
     "auto A {\n"
     "  out E notes;\n"
     "  step {\n"
     "    A peer = new A();\n"
     "    notes += peer;\n"
     "    peer.notes += post auto;\n"
     "    notes -= peer;\n"
     "  }\n"
     "}\n",
     "A.auto",
     "0 BLOCK_OPEN\n"
     "1 LABEL\n"
     "2 BLOCK_OPEN\n"
     "3 NEW_OBJECT :A ->A used\n"
     "4 LOCAL [3] peer :A\n"
     "5 THIS :A used\n"
     "6 VARIABLE [4] peer :A used\n"
     "7 SUBSCRIBE [5,6] notes ->auto\n"
     "8 VARIABLE [4] peer :A used\n"
     "9 THIS :A used\n"
     "10 SUBSCRIBE_QUEUED [8,9] notes ->auto\n"
     "11 THIS :A used\n"
     "12 VARIABLE [4] peer :A used\n"
     "13 UNSUBSCRIBE [11,12] notes ->auto\n"
     "14 BLOCK_CLOSE\n"
     "15 LABEL\n"
     "16 BLOCK_CLOSE\n"},
};

// Test names may hold only letters, digits and underscores, which the descriptions do not keep to,
// so cases are named by position: the first `while` row is case0. A row inserted in the middle
// renames those after it; PrintTo still shows the description.
INSTANTIATE_TEST_SUITE_P(Statements, Lowering, ::testing::ValuesIn(LOWERING_CASES),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// The step's start is the LABEL at index 1, just inside the outer BLOCK_OPEN, and all three
// relaxes resume there. The table maps a label's index to a number counted from 1, so the first
// relax enters {1, 1} and the other two reuse it.
TEST(RelaxPoints, ThreeRelaxesToOneStepStartGiveOneEntry) {
  CHECKED_SOURCE checked(
      "auto A {\n"
      "  step s { relax; relax; relax; }\n"
      "}\n");
  ASSERT_EQ(checked.errors, 0) << checked.output();
  TYPE* a = checked.type("A");
  // Fatal, because the table is read through this pointer next.
  ASSERT_NE(a, nullptr);
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(a->relax_points, (RELAX_POINT_TABLE{{1, 1}}));
}

// The first step lowers to LABEL at 1, BLOCK_OPEN at 2, the `relax step` at 3 with its resume
// label at 4, and the plain relax at 5. Walking in that order, label 4 is reached first and gets
// 1, and label 1 gets 2 although it stands earlier in the code.
TEST(RelaxPoints, NumberedInOrderOfFirstUseAcrossStepsAndSubautos) {
  CHECKED_SOURCE checked(
      "auto A {\n"
      "  step first { relax step; relax; }\n"
      "  subauto { relax step; }\n"
      "}\n");
  ASSERT_EQ(checked.errors, 0) << checked.output();
  TYPE* a = checked.type("A");
  ASSERT_NE(a, nullptr);
  // relax step resumes at label 4, the plain relax at the step start 1.
  EXPECT_EQ(a->relax_points, (RELAX_POINT_TABLE{{4, 1}, {1, 2}}));
  // Fatal, so that the element access below never indexes an empty list.
  ASSERT_EQ(a->subautos.size(), 1u);
  // The subauto keeps a table of its own: its `relax step` adds one entry here and none to the two
  // checked above for the automaton.
  EXPECT_EQ(a->subautos[0].relax_points.size(), 1u);
}

}  // namespace
