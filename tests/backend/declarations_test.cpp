/*
 * Compares the C declarations generated for built-in, struct and auto types with exact text, and
 * has gcc compile a group of types that refer to each other. Single declarations go through
 * declare(); where earlier output matters, one C_GENERATOR takes several declare_type calls on the
 * same stream.
 */
#include <gtest/gtest.h>

#include "model_fixture.h"

namespace {

class DeclarationTest : public ::testing::Test, public MODEL_FIXTURE {
 protected:
  // The added destructor is what the ___destr_ prototypes in the expected texts come from.
  TYPE* make_auto(const char* name) {
    TYPE* t = make_type(name, TYPE_AUTO);
    add_destructor(t);
    return t;
  }
};

// The outer pair comes first although it names the inner one: it holds only a pointer, and C
// accepts that before the struct is defined. Both levels get type information, int_a and int_a2.
TEST_F(DeclarationTest, ArrayOfArraysDeclaresEveryLevel) {
  EXPECT_EQ(
      declare(ref(builtin(BUILTIN_INT), 2)),
      lines({"struct __kesl_array_int_a {", "\t__kesl_int* ref;", "\tstruct __kesl_array_int* ptr;",
             "};", "struct __kesl_array_int {", "\t__kesl_int* ref;", "\t__kesl_int* ptr;", "};",
             "extern void * __kesl_ti_int_a[];", "extern void * __kesl_ti_int_a2[];"}));
}

TEST_F(DeclarationTest, ByReferenceUseDeclaresThePlainPair) {
  TYPE* ball = make_auto("Ball");
  add_field(ball, "x", ref(builtin(BUILTIN_INT)));
  EXPECT_EQ(declare(ref(ball, 0, true)),
            lines({"struct __kesl_ref_Ball {", "\t__kesl_int* ref;", "\tstruct Ball* ptr;", "};",
                   "struct Ball {", "\t__kesl_int x;", "};",
                   "void __kesl__Ball___destr_Ball(struct __kesl_ref_Ball* __kesl_this);",
                   "extern void * __kesl_ti_Ball[];"}));
}

// A by-reference float gives no text at all. Vec is requested by reference, plainly and as a
// value, yet one generator writes it once.
TEST_F(DeclarationTest, ScalarsDeclareNothingAndEachTypeOnce) {
  EXPECT_EQ(declare(ref(builtin(BUILTIN_FLOAT), 0, true)), "");
  TYPE* vec = make_type("Vec", TYPE_STRUCT);
  add_field(vec, "a_b", ref(builtin(BUILTIN_INT)));
  std::ostringstream out;
  EMIT_CONTEXT emit;
  C_GENERATOR g(context, out, emit);
  g.declare_type(ref(vec, 0, true));
  g.declare_type(ref(vec));
  g.declare_type(value(vec));
  EXPECT_EQ(out.str(), lines({"struct Vec {", "\t__kesl_int a_b;", "};"}));
}

// A struct without fields receives a dummy int, and its number runs on from A to B.
TEST_F(DeclarationTest, EmptyStructsAreNumberedPerFile) {
  TYPE* a = make_type("A", TYPE_STRUCT);
  TYPE* b = make_type("B", TYPE_STRUCT);
  std::ostringstream out;
  EMIT_CONTEXT emit;
  C_GENERATOR g(context, out, emit);
  g.declare_type(ref(a));
  g.declare_type(ref(b));
  EXPECT_EQ(out.str(), lines({"struct A {", "\t__kesl_int __kesl_dummy_0;", "};", "struct B {",
                              "\t__kesl_int __kesl_dummy_1;", "};"}));
}

TEST_F(DeclarationTest, AutomatonMembersComeBeforeFields) {
  TYPE* game = make_auto("Game");
  add_field(game, "score", ref(builtin(BUILTIN_INT)));
  game->relax_points[4] = 1;
  game->relax_stack_size = 12;
  // This one has relax points but no stack, so only __kesl_relax_2 appears; the next has a stack
  // of 8 and no points, so only __kesl_stack_5 does.
  SUBAUTO s;
  s.id = 2;
  s.relax_points[7] = 1;
  game->subautos.push_back(s);
  SUBAUTO quiet;
  quiet.id = 5;
  quiet.relax_stack_size = 8;
  game->subautos.push_back(quiet);
  game->out_lists[intern("zeta")] = nullptr;
  game->out_lists[intern("alpha")] = nullptr;
  std::string text = declare(ref(game));
  // The lists follow the order of the interned names, which need not be alphabetical, so the test
  // asks the same comparison.
  std::string first_list = intern("zeta") < intern("alpha") ? "zeta" : "alpha";
  std::string second_list = first_list == "zeta" ? "alpha" : "zeta";
  EXPECT_EQ(text,
            "struct __kesl_ref_Game {\n\t__kesl_int* ref;\n\tstruct Game* ptr;\n};\n"
            "struct Game {\n\t__kesl_int __kesl_relax;\n\t__kesl_byte __kesl_stack[12];\n"
            "\t__kesl_int __kesl_relax_2;\n\t__kesl_byte __kesl_stack_5[8];\n"
            "\tvoid * __kesl_out_" +
                first_list + ";\n\tvoid * __kesl_out_" + second_list +
                ";\n"
                "\t__kesl_int score;\n};\n"
                "void __kesl__Game___destr_Game(struct __kesl_ref_Game* __kesl_this);\n"
                "extern void * __kesl_ti_Game[];\n");
}

// Types that hold pairs of themselves, directly or through each other, and struct
// fields of other structs must give declarations gcc accepts in one file, in any
// order of first use.
TEST_F(DeclarationTest, SelfAndMutuallyReferringTypesCompile) {
  // The cycles can be resolved because a pair holds only a pointer to its struct: Pos needs the
  // pair of A, not a complete A.
  TYPE* node = make_auto("Node");
  add_field(node, "next", ref(node));
  add_field(node, "kids", ref(node, 1));
  TYPE* a = make_auto("A");
  TYPE* b = make_auto("B");
  TYPE* pos = make_type("Pos", TYPE_STRUCT);
  add_field(pos, "owner", ref(a));
  add_destructor(pos);
  add_field(a, "b", ref(b));
  add_field(a, "at", ref(pos));
  add_field(b, "a", ref(a, 1));
  add_field(b, "name", ref(builtin(BUILTIN_STRING)));
  // A fresh generator for each starting type, as a used one would skip what it had already
  // declared.
  for (TYPE* first : {node, a, b, pos}) {
    std::ostringstream out;
    EMIT_CONTEXT emit;
    C_GENERATOR g(context, out, emit);
    g.column0("#include <kesl_runtime.h>");
    g.declare_type(ref(first, 0, true));
    g.declare_type(ref(node));
    g.declare_type(ref(a));
    g.declare_type(ref(b, 2));
    // A prototype after the declarations names the same tags at file scope.
    g.column0("void use(struct __kesl_ref_A a, struct Pos p, struct __kesl_array_B_a bs);");
    // Warnings fail this too, since compile_c returns them; gcc warns about a struct tag first
    // seen inside a prototype.
    EXPECT_EQ(compile_c(out.str()), "") << out.str();
  }
}

// The built-in string gets a pair, a destructor and type information, but its struct shows only
// the length.
TEST_F(DeclarationTest, StringIsDeclaredLikeAnAuto) {
  EXPECT_EQ(declare(ref(builtin(BUILTIN_STRING))),
            lines({"struct __kesl_ref_string {", "\t__kesl_int* ref;", "\tstruct string* ptr;",
                   "};", "struct string {", "\t__kesl_int length;", "};",
                   "void __kesl__string___destr_string(struct __kesl_ref_string* __kesl_this);",
                   "extern void * __kesl_ti_string[];"}));
}

}  // namespace
