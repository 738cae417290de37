/*
 * Pins down how model types and methods are turned into C identifiers, C types and prototypes. The
 * tests build small models by hand through the fixture and compare the generated text exactly.
 * Underscores within a name are doubled and the parts of a function name are joined by three, so a
 * method set_x of Ball becomes __kesl__Ball___set__x. Overloads differ by the type keys of their
 * parameters.
 */
#include <gtest/gtest.h>

#include "model_fixture.h"

namespace {

TEST(Naming, EscapeDoublesEveryUnderscore) {
  EXPECT_EQ(escape_name("Game_Ball"), "Game__Ball");
  // Each underscore counts by itself: the leading two become four, the trailing one becomes two.
  EXPECT_EQ(escape_name("__x_"), "____x__");
  EXPECT_EQ(escape_name("plain"), "plain");
}

class NamingTest : public ::testing::Test, public MODEL_FIXTURE {};

TEST_F(NamingTest, TypeKeysAndCTypes) {
  TYPE* ball = make_type("Game_Ball", TYPE_AUTO);
  TYPE* vec = make_type("my_vec", TYPE_STRUCT);
  TYPE* integer = builtin(BUILTIN_INT);
  TYPE* text = builtin(BUILTIN_STRING);
  // The key names a type inside identifiers, the C type is what a declaration uses. An array's
  // struct is named after its element, one rank lower: int with rank 2 has the key int_a2 but the
  // struct __kesl_array_int_a. By reference, the key gets an r ahead of the rank part, as in
  // int_ra, and the C type a star; null ignores the flag.
  struct ROW {
    TYPE_REF type;
    const char* key;
    const char* c_type;
  } rows[] = {
      {ref(integer), "int", "__kesl_int"},
      {ref(integer, 1), "int_a", "struct __kesl_array_int"},
      {ref(integer, 2), "int_a2", "struct __kesl_array_int_a"},
      {ref(integer, 3), "int_a3", "struct __kesl_array_int_a2"},
      {ref(integer, 0, true), "int_r", "__kesl_int*"},
      {ref(integer, 1, true), "int_ra", "struct __kesl_array_int*"},
      {ref(text), "string", "struct __kesl_ref_string"},
      {ref(text, 1), "string_a", "struct __kesl_array_string"},
      {ref(builtin(BUILTIN_FLOAT), 0, true), "float_r", "__kesl_float*"},
      {ref(ball), "Game__Ball", "struct __kesl_ref_Game__Ball"},
      {ref(ball, 0, true), "Game__Ball_r", "struct __kesl_ref_Game__Ball*"},
      {ref(vec), "my__vec", "struct my__vec"},
      {ref(builtin(BUILTIN_NULL)), "null", "__kesl_ref_t"},
      {ref(builtin(BUILTIN_NULL), 0, true), "null", "__kesl_ref_t"},
      {ref(builtin(BUILTIN_VOID)), "void", "void"},
      {ref(builtin(BUILTIN_BOOL)), "bool", "__kesl_bool"},
      {ref(builtin(BUILTIN_CHAR)), "char", "__kesl_char"},
  };
  for (const ROW& row : rows) {
    EXPECT_EQ(type_key(row.type), row.key);
    // An auto such as Game_Ball is reached through a handle struct, whereas the struct my_vec is
    // used directly as a value.
    EXPECT_EQ(c_type_text(row.type), row.c_type) << row.key;
  }
}

TEST_F(NamingTest, FunctionNames) {
  TYPE* integer = builtin(BUILTIN_INT);
  TYPE* ball = make_type("Ball", TYPE_AUTO);
  TYPE* vec = make_type("Vec", TYPE_STRUCT);
  TYPE* game = make_type("Game", TYPE_AUTO);
  METHOD* main =
      make_function("main", ref(integer), {param("args", ref(builtin(BUILTIN_STRING), 1))});
  METHOD* print = make_function("print", void_ref(), {param("x", ref(integer))});
  METHOD* f_value = make_function("f", void_ref(), {param("x", ref(integer))});
  // Same name and parameter type as f_value; passing by reference alone must give a different C
  // name, f___int_r against f___int.
  METHOD* f_inout = make_function("f", void_ref(), {param("x", ref(integer), PARAM_INOUT)});
  METHOD* move = make_method(METHOD_MEMBER, "move", ball, void_ref(),
                             {param("d", ref(builtin(BUILTIN_FLOAT)))});
  METHOD* under = make_method(METHOD_MEMBER, "set_x", ball, void_ref());
  METHOD* copy = make_method(METHOD_CONSTRUCTOR, "Vec", vec, void_ref(),
                             {param(nullptr, ref(vec), PARAM_INOUT)});
  METHOD* destructor = make_method(METHOD_DESTRUCTOR, "~Vec", vec, void_ref());
  METHOD* assign =
      make_method(METHOD_OPERATOR, "=", vec, void_ref(), {param(nullptr, ref(vec), PARAM_INOUT)});
  // A conversion has no parameters to tell it apart, so its C name carries the result type:
  // op_float.
  METHOD* conversion = make_method(METHOD_OPERATOR, "(T)", vec, ref(builtin(BUILTIN_FLOAT)));
  METHOD* body = make_method(METHOD_AUTO, "auto", game, void_ref());
  game->automaton = body;
  // The caret cannot stand in a C identifier; the sub-automaton is registered with id 3 and comes
  // out as auto_3.
  METHOD* sub = make_method(METHOD_AUTO, "auto^3", game, void_ref());
  SUBAUTO s;
  s.id = 3;
  s.method = sub;
  game->subautos.push_back(s);
  // The built-in string is an exception: its constructor is expected as new and not under the
  // type's own name.
  METHOD* string_constructor = builtin(BUILTIN_STRING)->default_constructor;

  struct ROW {
    const METHOD* method;
    const char* name;
  } rows[] = {
      {main, "__kesl__main___string_a"},
      {print, "__kesl__print___int"},
      {f_value, "__kesl__f___int"},
      {f_inout, "__kesl__f___int_r"},
      {move, "__kesl__Ball___move___float"},
      {under, "__kesl__Ball___set__x"},
      {copy, "__kesl__Vec___Vec___Vec_r"},
      {destructor, "__kesl__Vec___destr_Vec"},
      {assign, "__kesl__Vec___op_asgn___Vec_r"},
      {conversion, "__kesl__Vec___op_float"},
      {body, "__kesl__Game___auto"},
      {sub, "__kesl__Game___auto_3"},
      {string_constructor, "__kesl__string___new"},
      {builtin(BUILTIN_STRING)->destructor, "__kesl__string___destr_string"},
  };
  for (const ROW& row : rows) EXPECT_EQ(function_c_name(row.method), row.name);
}

TEST_F(NamingTest, PrototypesNameTheObjectAndUnnamedParameters) {
  TYPE* vec = make_type("Vec", TYPE_STRUCT);
  TYPE* ball = make_type("Ball", TYPE_AUTO);
  // These two have an unnamed parameter, which must appear as __kesl_src next to the object
  // __kesl_this.
  add_copy_and_assignment(vec);
  // In an ordinary method an unnamed parameter gets a numbered dummy name instead. The out
  // parameter v becomes a pointer, and the object is passed as a pointer to its handle because
  // Ball is an auto.
  METHOD* user_copy =
      make_method(METHOD_MEMBER, "take", ball, void_ref(),
                  {param(nullptr, ref(builtin(BUILTIN_INT))), param("v", ref(vec), PARAM_OUT)});
  METHOD* with_static = make_method(METHOD_MEMBER, "count", ball, ref(builtin(BUILTIN_INT)));
  // A static method has no object, so __kesl_this disappears and the parameter list is empty.
  with_static->flags = MOD_STATIC;
  std::ostringstream out;
  EMIT_CONTEXT emit;
  C_GENERATOR g(context, out, emit);
  EXPECT_EQ(g.prototype(vec->copy_constructor),
            "void __kesl__Vec___Vec___Vec_r(struct Vec* __kesl_this, struct Vec* __kesl_src)");
  EXPECT_EQ(g.prototype(vec->assignment),
            "void __kesl__Vec___op_asgn___Vec_r(struct Vec* __kesl_this, struct Vec* __kesl_src)");
  EXPECT_EQ(
      g.prototype(user_copy),
      "void __kesl__Ball___take___int___Vec_r(struct __kesl_ref_Ball* __kesl_this, __kesl_int __kesl_dummy_arg_0, struct Vec* v)");
  EXPECT_EQ(g.prototype(with_static), "__kesl_int __kesl__Ball___count()");
  EXPECT_EQ(g.prototype(builtin(BUILTIN_STRING)->default_constructor),
            "void* __kesl__string___new()");
}

}  // namespace
