// The post-pass on hand-built instruction lists: used flags, visible declarations on
// labels, relax-point numbering, relax-stack variables, jump releases and KSL1046.
#include "semantic/post_pass.h"

#include <gtest/gtest.h>

#include <sstream>

#include "instruction_printer.h"
#include "semantic/compiler_context.h"
#include "semantic/visible_declarations.h"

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
  EXPECT_EQ(visible_declarations(code, inner), (std::vector<int>{a, b}));
  EXPECT_EQ(visible_declarations(code, after), (std::vector<int>{a}));
  EXPECT_EQ(visible_declarations(code, last), (std::vector<int>{a, c}));
  EXPECT_TRUE(visible_declarations(code, outside).empty());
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
  EXPECT_EQ(visible_declarations(code, exit), (std::vector<int>{keep}));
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

// A forward jump out of one block to labels around its sibling and after it: what the
// jump leaves behind is released, and a declaration the target sees but the jump never
// passed is reported.
TEST_F(PostPass, ForwardJumpsAcrossSiblingScopes) {
  // { int o; { int a1; int a2; goto T; } { B1: int b; B2: } O1: int o2; O2: }
  add(OP_BLOCK_OPEN);
  local("o", 1);
  add(OP_BLOCK_OPEN);
  int a1 = local("a1", 2);
  int a2 = local("a2", 3);
  int jump = add(OP_GOTO, {}, nullptr, 4);
  add(OP_BLOCK_CLOSE);
  add(OP_BLOCK_OPEN);
  int before_b = add(OP_LABEL);
  local("b", 5);
  int after_b = add(OP_LABEL);
  add(OP_BLOCK_CLOSE);
  int before_o2 = add(OP_LABEL);
  local("o2", 6);
  int after_o2 = add(OP_LABEL);
  add(OP_BLOCK_CLOSE);
  struct CASE {
    const char* what;
    int target;
    const char* skipped;  // null: accepted, releasing a1 and a2
  };
  const CASE cases[] = {
      {"into the sibling before its declaration", before_b, nullptr},
      {"into the sibling after its declaration", after_b, "b"},
      {"to the outer block before its next declaration", before_o2, nullptr},
      {"to the outer block after its next declaration", after_o2, "o2"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    output.str("");
    code[jump].operands = {c.target};
    code[jump].second.clear();
    if (c.skipped) {
      EXPECT_EQ(run(), 1);
      EXPECT_NE(output.str().find(std::string("'") + c.skipped + "': variable initialization"),
                std::string::npos)
          << output.str();
    } else {
      EXPECT_EQ(run(), 0);
      EXPECT_EQ(output.str(), "");
      EXPECT_EQ(code[jump].second, (std::vector<int>{a1, a2}));
    }
  }
}

// Blocks nested thousands deep, a local and a label in each: every label sees the locals
// of all the blocks around it, yet the instructions keep one link each rather than a copy
// of every list, which grew with the depth times the labels.
TEST_F(PostPass, DeepNestingSharesTheVisibleLists) {
  constexpr int DEPTH = 3000;
  std::vector<int> locals, labels;
  for (int level = 0; level < DEPTH; ++level) {
    add(OP_BLOCK_OPEN);
    locals.push_back(local("v"));
    labels.push_back(add(OP_LABEL));
  }
  int back_to_top = add(OP_GOTO, {labels.front()});
  int relax = add(OP_RELAX, {labels.back()});
  for (int level = 0; level < DEPTH; ++level) add(OP_BLOCK_CLOSE);
  int outside = add(OP_LABEL);
  RELAX_POINT_TABLE table;
  EXPECT_EQ(run(&table), 0);

  for (int level : {0, 1, DEPTH / 2, DEPTH - 1}) {
    std::vector<int> expected(locals.begin(), locals.begin() + level + 1);
    EXPECT_EQ(visible_declarations(code, labels[level]), expected) << level;
  }
  EXPECT_TRUE(visible_declarations(code, outside).empty());
  EXPECT_EQ(code[back_to_top].second, std::vector<int>(locals.begin() + 1, locals.end()));
  EXPECT_TRUE(code[relax].second.empty());
  for (int d : locals) ASSERT_EQ(code[d].opcode, OP_RELAX_LOCAL) << d;

  size_t kept = 0;
  for (int i = 0; i < static_cast<int>(code.size()); ++i)
    if (i != back_to_top) kept += code[i].second.size();
  EXPECT_LE(kept, code.size());
}

}  // namespace
