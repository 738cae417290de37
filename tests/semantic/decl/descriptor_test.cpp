// Descriptor texts and the predicates and compatibility of value descriptors.
#include <gtest/gtest.h>

#include "model_fixture.h"

namespace {

// Checks the text, the predicates and the compatibility of type references built by hand, without
// parsing any source. Every test creates its types and methods through the fixture base, lists
// them in a local table beside the expected answers, and loops over that table. GoogleTest builds
// a new fixture object for each test, so every test starts with its own compiler context and can
// declare Player or Point again without meeting an earlier one.
class DescriptorTest : public ::testing::Test, public DECL_MODEL_FIXTURE {};

TEST_F(DescriptorTest, MethodTexts) {
  TYPE* player = type("Player", TYPE_AUTO);
  TYPE* ball = type("Ball", TYPE_STRUCT);
  TYPE* point = type("Point", TYPE_STRUCT);
  TYPE_REF player_ref = type_ref(player);

  // The expected text puts the result first, then the owner and a dot, then the name and the
  // parameter list without spaces. A parameter mode other than by value is written before its
  // type.
  METHOD* score = method("score", METHOD_MEMBER, player, ref(BUILTIN_INT));
  score->params = {param(ref(BUILTIN_INT)), param(ref(BUILTIN_STRING), PARAM_OUT)};
  METHOD* copy = method("Player", METHOD_CONSTRUCTOR, player, ref(BUILTIN_VOID));
  copy->params = {param(player_ref, PARAM_INOUT)};
  // A conversion operator is stored under the name "(T)", but its text shows the result type in
  // that place and has no leading result: "Ball.operator float()". The operator "=" below keeps
  // both its result and its name.
  METHOD* to_float = method("(T)", METHOD_OPERATOR, ball, ref(BUILTIN_FLOAT));
  METHOD* two_ints = method("Point", METHOD_CONSTRUCTOR, point, ref(BUILTIN_VOID));
  two_ints->params = {param(ref(BUILTIN_INT)), param(ref(BUILTIN_INT))};
  METHOD* assign = method("=", METHOD_OPERATOR, point, ref(BUILTIN_VOID));
  assign->params = {param(type_ref(point), PARAM_INOUT)};
  // The owner here is the namespace and not a type, so the text has no owner prefix: "int
  // main(string[])".
  METHOD* main = method("main", METHOD_FUNCTION, compiler.global_namespace, ref(BUILTIN_INT));
  main->params = {param(ref(BUILTIN_STRING, 1))};
  METHOD* grid = method("grid", METHOD_FUNCTION, compiler.global_namespace, ref(BUILTIN_DOUBLE, 2));
  METHOD* body = method("auto", METHOD_AUTO, player, ref(BUILTIN_VOID));

  struct ROW {
    METHOD* method;
    const char* text;
  } rows[] = {
      {score, "int Player.score(int,out string)"},
      {copy, "Player(inout Player)"},
      {to_float, "Ball.operator float()"},
      {two_ints, "Point(int,int)"},
      {assign, "void Point.operator=(inout Point)"},
      {main, "int main(string[])"},
      {grid, "double[][] grid()"},
      {body, "void Player.auto()"},
  };
  for (const ROW& row : rows) {
    // The same text is expected on three paths: from the method itself, from a plain function
    // reference and from a bound method reference. The last member of TYPE_REF carries the method
    // in these two categories, where the type categories carry a TYPE.
    EXPECT_EQ(method_text(*row.method), row.text);
    EXPECT_EQ(descriptor_text(TYPE_REF{REF_FUNCTION, 0, 0, row.method}), row.text);
    EXPECT_EQ(descriptor_text(TYPE_REF{REF_BOUND_METHOD, 0, 0, row.method}), row.text);
  }
}

TEST_F(DescriptorTest, TypeAndOtherCategoryTexts) {
  TYPE* player = type("Player", TYPE_AUTO);
  METHOD* f = method("f", METHOD_FUNCTION, compiler.global_namespace, ref(BUILTIN_VOID));
  // Rank adds one "[]" per dimension, so rank 3 gives "Player[][][]". The by-reference flag set in
  // that same row leaves no trace in the text.
  struct ROW {
    TYPE_REF ref;
    const char* text;
  } rows[] = {
      {ref(BUILTIN_INT), "int"},
      {ref(BUILTIN_STRING, 1, REF_VARIABLE), "string[]"},
      {TYPE_REF{REF_VALUE, 3, 1, player}, "Player[][][]"},
      {ref(BUILTIN_NULL, 0, REF_VALUE), "null"},
      {TYPE_REF{REF_NAMESPACE, 0, 0, compiler.global_namespace}, "global"},
      // A function reached through a type or the namespace shows nothing.
      {TYPE_REF{REF_QUALIFIED_FUNCTION, 0, 0, f}, ""},
      {TYPE_REF{}, ""},
  };
  for (const ROW& row : rows) EXPECT_EQ(descriptor_text(row.ref), row.text) << row.text;
}

TEST_F(DescriptorTest, Predicates) {
  TYPE* point = type("Point", TYPE_STRUCT);
  TYPE* player = type("Player", TYPE_AUTO);
  TYPE* hit = type("Hit", TYPE_EVENT);
  METHOD* f = method("f", METHOD_FUNCTION, compiler.global_namespace, ref(BUILTIN_INT));
  // The six flags are positional and follow the order of the checks in the loop below. An array is
  // a reference whatever its element is, so int[] is neither integral nor numeric. The null row
  // sets both the reference and the null flag.
  struct ROW {
    const char* what;
    TYPE_REF ref;
    bool reference, integral, numeric, boolean, null, value;
  } rows[] = {
      {"int value", ref(BUILTIN_INT, 0, REF_VALUE), false, true, true, false, false, true},
      {"ulong variable", ref(BUILTIN_ULONG, 0, REF_VARIABLE), false, true, true, false, false,
       true},
      {"double type", ref(BUILTIN_DOUBLE), false, false, true, false, false, false},
      {"char", ref(BUILTIN_CHAR, 0, REF_VALUE), false, false, false, false, false, true},
      {"bool", ref(BUILTIN_BOOL, 0, REF_VALUE), false, false, false, true, false, true},
      {"int[]", ref(BUILTIN_INT, 1, REF_VALUE), true, false, false, false, false, true},
      {"bool[]", ref(BUILTIN_BOOL, 1, REF_VALUE), true, false, false, false, false, true},
      {"string", ref(BUILTIN_STRING, 0, REF_VALUE), true, false, false, false, false, true},
      {"null", ref(BUILTIN_NULL, 0, REF_VALUE), true, false, false, false, true, true},
      {"struct", TYPE_REF{REF_VARIABLE, 0, 0, point}, false, false, false, false, false, true},
      {"auto", TYPE_REF{REF_VALUE, 0, 0, player}, true, false, false, false, false, true},
      {"event", TYPE_REF{REF_VALUE, 0, 0, hit}, true, false, false, false, false, true},
      // A function is none of these, whatever its result.
      {"function", TYPE_REF{REF_FUNCTION, 0, 0, f}, false, false, false, false, false, false},
  };
  for (const ROW& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(is_reference(row.ref), row.reference);
    EXPECT_EQ(is_integral(row.ref), row.integral);
    EXPECT_EQ(is_numeric(row.ref), row.numeric);
    EXPECT_EQ(is_boolean(row.ref), row.boolean);
    EXPECT_EQ(is_null(row.ref), row.null);
    // Being a value depends on the category: REF_VALUE and REF_VARIABLE pass, while the bare type
    // double fails although it still counts as numeric.
    EXPECT_EQ(is_value(row.ref), row.value);
  }
}

TEST_F(DescriptorTest, Compatibility) {
  TYPE* point = type("Point", TYPE_STRUCT);
  TYPE* player = type("Player", TYPE_AUTO);
  TYPE* hit = type("Hit", TYPE_EVENT);
  TYPE_REF null_value = ref(BUILTIN_NULL, 0, REF_VALUE);
  // Categories may differ between the two sides, as in the first row, but type and rank must
  // agree. The exception is null, which goes with arrays, string, auto and event types and itself,
  // on either side, but not with int or a struct.
  struct ROW {
    const char* what;
    TYPE_REF a, b;
    bool compatible;
  } rows[] = {
      {"same type", ref(BUILTIN_INT), ref(BUILTIN_INT, 0, REF_VALUE), true},
      {"int and long: no widening", ref(BUILTIN_INT), ref(BUILTIN_LONG), false},
      {"int and uint", ref(BUILTIN_INT), ref(BUILTIN_UINT), false},
      {"float and double", ref(BUILTIN_FLOAT), ref(BUILTIN_DOUBLE), false},
      {"rank differs", ref(BUILTIN_INT, 1), ref(BUILTIN_INT), false},
      {"same rank", ref(BUILTIN_INT, 2), ref(BUILTIN_INT, 2, REF_VARIABLE), true},
      {"by-reference flag ignored", TYPE_REF{REF_TYPE, 0, 1, point},
       TYPE_REF{REF_VALUE, 0, 0, point}, true},
      {"null and array", null_value, ref(BUILTIN_INT, 1), true},
      {"array and null", ref(BUILTIN_BOOL, 3), null_value, true},
      {"null and string", null_value, ref(BUILTIN_STRING), true},
      {"null and auto", null_value, type_ref(player), true},
      {"event and null", type_ref(hit), null_value, true},
      {"null and null", null_value, null_value, true},
      {"null and int", null_value, ref(BUILTIN_INT), false},
      {"struct and null", type_ref(point), null_value, false},
      {"auto and event", type_ref(player), type_ref(hit), false},
  };
  for (const ROW& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(compatible(row.a, row.b), row.compatible);
  }
}

}  // namespace
