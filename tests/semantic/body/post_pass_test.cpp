// The post-pass on hand-built instruction lists: used flags, visible declarations on
// labels, relax-point numbering, relax-stack variables, jump releases and KSL1046.
#include "semantic/post_pass.h"

#include <gtest/gtest.h>

#include <sstream>

#include "semantic/compiler_context.h"
#include "instruction_printer.h"

namespace {

class PostPass : public ::testing::Test {
 protected:
  PostPass() {
    compiler.diagnostics.set_stream(&output);
    compiler.set_info("m.kesl");
    module.display_name = "m.kesl";
  }

  int add(OPCODE opcode, std::vector<int> operands = {}, const char* name = nullptr,
          int line = -1) {
    INSTRUCTION instruction;
    instruction.opcode = opcode;
    instruction.operands = std::move(operands);
    if (name) instruction.name = intern(name);
    instruction.line = line;
    code.push_back(instruction);
    return static_cast<int>(code.size()) - 1;
  }
  int local(const char* name, int line = -1) { return add(OP_LOCAL, {}, name, line); }
  int run(RELAX_POINT_TABLE* table = nullptr) {
    return run_post_pass(compiler, module, code, table);
  }

  COMPILER_CONTEXT compiler;
  MODULE module;
  CODE code;
  std::ostringstream output;
};

TEST_F(PostPass, MarksOperandsUsedButNotThroughVariableReferences) {
  // { x = f(y); } with y parameter 0 and x a local: the call is an operand of the
  // assignment, the assignment is the statement; a variable's operand is a declaration
  // or parameter index and does not make that instruction used.
  add(OP_BLOCK_OPEN);
  int x = local("x");
  int y = add(OP_VARIABLE, {0}, "y");
  int call = add(OP_CALL, {y});
  int x_ref = add(OP_VARIABLE, {x}, "x");
  add(OP_ASSIGN, {x_ref, call});
  add(OP_BLOCK_CLOSE);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(print_code(code),
            "0 BLOCK_OPEN\n"
            "1 LOCAL x\n"
            "2 VARIABLE [0] y used\n"
            "3 CALL [2] used\n"
            "4 VARIABLE [1] x used\n"
            "5 ASSIGN [4,3]\n"
            "6 BLOCK_CLOSE\n");
}

TEST_F(PostPass, LabelsRecordTheDeclarationsVisibleThere) {
  add(OP_BLOCK_OPEN);
  int a = local("a");
  add(OP_BLOCK_OPEN);
  int b = local("b");
  int inner = add(OP_LABEL);
  add(OP_BLOCK_CLOSE);
  int after = add(OP_LABEL);
  int c = local("c");
  int last = add(OP_LABEL);
  add(OP_BLOCK_CLOSE);
  int outside = add(OP_LABEL);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(code[inner].second, (std::vector<int>{a, b}));
  EXPECT_EQ(code[after].second, (std::vector<int>{a}));
  EXPECT_EQ(code[last].second, (std::vector<int>{a, c}));
  EXPECT_TRUE(code[outside].second.empty());
}

TEST_F(PostPass, RelaxesToOneLabelShareOneRelaxPoint) {
  // Three plain relaxes that resume at the same step start, then one relax step.
  add(OP_BLOCK_OPEN);
  int start = add(OP_LABEL);
  add(OP_RELAX, {start});
  add(OP_RELAX, {start});
  add(OP_RELAX, {start});
  int relax_step = add(OP_RELAX);
  int resume = add(OP_LABEL);
  code[relax_step].operands = {resume};
  add(OP_RELAX, {start});
  add(OP_BLOCK_CLOSE);
  RELAX_POINT_TABLE table;
  EXPECT_EQ(run(&table), 0);
  EXPECT_EQ(table, (RELAX_POINT_TABLE{{start, 1}, {resume, 2}}));
  EXPECT_TRUE(code[start].used);
  EXPECT_TRUE(code[resume].used);
}

TEST_F(PostPass, RelaxPointsAreNumberedInOrderOfFirstUseNotByLabelPosition) {
  add(OP_BLOCK_OPEN);
  int early = add(OP_LABEL);
  int jump = add(OP_RELAX);
  int late = add(OP_LABEL);
  code[jump].operands = {late};
  add(OP_RELAX, {early});
  add(OP_BLOCK_CLOSE);
  RELAX_POINT_TABLE table;
  EXPECT_EQ(run(&table), 0);
  EXPECT_EQ(table, (RELAX_POINT_TABLE{{late, 1}, {early, 2}}));
}

TEST_F(PostPass, LocalsVisibleAtAResumeLabelMoveToTheRelaxStack) {
  // { int a; relax step; int b; } : a lives across the relax, b does not.
  add(OP_BLOCK_OPEN);
  int a = local("a");
  int relax = add(OP_RELAX);
  int resume = add(OP_LABEL);
  code[relax].operands = {resume};
  int b = local("b");
  add(OP_BLOCK_CLOSE);
  RELAX_POINT_TABLE table;
  EXPECT_EQ(run(&table), 0);
  EXPECT_EQ(code[a].opcode, OP_RELAX_LOCAL);
  EXPECT_EQ(code[b].opcode, OP_LOCAL);
  EXPECT_TRUE(code[relax].second.empty());  // nothing to release: a survives
}

TEST_F(PostPass, JumpOutOfABlockReleasesItsDeclarations) {
  // loop { { int a; int b; break; } } : the break leaves both behind.
  add(OP_BLOCK_OPEN);
  int keep = local("keep");
  add(OP_BLOCK_OPEN);
  int a = local("a");
  int b = local("b");
  int jump = add(OP_GOTO);
  add(OP_BLOCK_CLOSE);
  int exit = add(OP_LABEL);
  code[jump].operands = {exit};
  add(OP_BLOCK_CLOSE);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(code[exit].second, (std::vector<int>{keep}));
  EXPECT_EQ(code[jump].second, (std::vector<int>{a, b}));
}

TEST_F(PostPass, JumpToALabelWithoutDeclarationsReleasesEverything) {
  int top = add(OP_LABEL);
  add(OP_BLOCK_OPEN);
  int a = local("a");
  int jump = add(OP_GOTO, {top});
  add(OP_BLOCK_CLOSE);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(code[jump].second, (std::vector<int>{a}));
}

TEST_F(PostPass, ForwardGotoOverAnInitialisationIsReported) {
  // { goto L; int x = 1; step L; }
  add(OP_BLOCK_OPEN);
  int jump = add(OP_GOTO, {}, nullptr, 3);
  add(OP_LITERAL, {}, "1");
  int x = add(OP_LOCAL, {2}, "x", 4);
  int label = add(OP_LABEL);
  code[jump].operands = {label};
  add(OP_BLOCK_CLOSE);
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(output.str(),
            "m.kesl(4): 'x': variable initialization is skipped by 'goto' statement\n"
            "\tm.kesl(3): see 'goto' statement\n");
  EXPECT_EQ(code[x].opcode, OP_LOCAL);
  EXPECT_TRUE(code[jump].second.empty());
}

TEST_F(PostPass, OnlyTheFirstSkippedDeclarationOfAJumpIsReported) {
  // { int a; goto L; int x; int y; step L; } : x is the first one the jump skips.
  add(OP_BLOCK_OPEN);
  local("a", 2);
  int jump = add(OP_GOTO, {}, nullptr, 3);
  local("x", 4);
  local("y", 5);
  int label = add(OP_LABEL);
  code[jump].operands = {label};
  add(OP_BLOCK_CLOSE);
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(output.str(),
            "m.kesl(4): 'x': variable initialization is skipped by 'goto' statement\n"
            "\tm.kesl(3): see 'goto' statement\n");
}

TEST_F(PostPass, AcceptedJumpShapes) {
  struct CASE {
    const char* what;
    bool backward;       // label placed before the jump
    bool target_shares;  // target sees the jump's last declaration
  };
  // A backward jump never skips an initialisation, nor does a forward jump whose target
  // sees exactly the jump's declarations.
  for (CASE c : {CASE{"backward into a scope with a later declaration", true, false},
                 CASE{"forward within one scope, nothing declared between", false, true}}) {
    SCOPED_TRACE(c.what);
    code.clear();
    output.str("");
    add(OP_BLOCK_OPEN);
    local("a");
    int label = -1;
    if (c.backward) label = add(OP_LABEL);
    int b = local("b");
    int jump = add(OP_GOTO);
    if (!c.backward) label = add(OP_LABEL);
    code[jump].operands = {label};
    add(OP_BLOCK_CLOSE);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(output.str(), "");
    if (c.backward)
      EXPECT_EQ(code[jump].second, (std::vector<int>{b}));
    else
      EXPECT_TRUE(code[jump].second.empty());
  }
}

TEST_F(PostPass, ForwardJumpIntoABlockThatDeclaresIsReported) {
  // { goto L; { int z; step L; } } : the label's block declared z before it.
  add(OP_BLOCK_OPEN);
  int jump = add(OP_GOTO, {}, nullptr, 2);
  add(OP_BLOCK_OPEN);
  local("z", 3);
  int label = add(OP_LABEL);
  add(OP_BLOCK_CLOSE);
  add(OP_BLOCK_CLOSE);
  code[jump].operands = {label};
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(output.str(),
            "m.kesl(3): 'z': variable initialization is skipped by 'goto' statement\n"
            "\tm.kesl(2): see 'goto' statement\n");
}

}  // namespace
