/*
 * Tests the text of the type information file: which types get a record, what the record holds,
 * how an array's destructor treats its elements and in which order records appear. Types are built
 * by hand, gathered in a key set and written to a string, which is then searched or compared; the
 * array test also compiles it with gcc.
 */
#include <gtest/gtest.h>

#include "backend/type_info_writer.h"
#include "model_fixture.h"

namespace {

class TypeInfoTest : public ::testing::Test, public MODEL_FIXTURE {
 protected:
  std::string write(const TYPE_KEY_SET& types) {
    std::ostringstream out;
    EMIT_CONTEXT emit;
    C_GENERATOR g(context, out, emit);
    write_type_info_text(g, types);
    return out.str();
  }
};

// An event with id 2 and string[]; the pair tag is made known before the prototype.
TEST_F(TypeInfoTest, EventAndStringArrayRecords) {
  TYPE* mouse = make_type("EngMouse", TYPE_EVENT);
  mouse->event_id = 2;
  add_destructor(mouse);
  // The array is listed first, but the event's record must come out first, since rank decides
  // before name.
  TYPE_KEY_SET types{ref(builtin(BUILTIN_STRING), 1), ref(mouse)};
  std::string text = write(types);
  EXPECT_EQ(
      text.substr(0, text.find("struct __kesl_array_string {")),
      lines({"#include <kesl_runtime.h>", "struct __kesl_ref_EngMouse;",
             "void __kesl__EngMouse___destr_EngMouse(struct __kesl_ref_EngMouse* __kesl_this);",
             "void * __kesl_ti_EngMouse[] = {", "\t\"EngMouse\",",
             "\t__kesl__EngMouse___destr_EngMouse,", "\t(void *)2,", "};"}));
  EXPECT_EQ(
      text.substr(text.find("void __kesl_arr_destr")),
      lines({"void __kesl_arr_destr_string_a(struct __kesl_array_string * __kesl_this)", "{",
             "\t__KESL_DESTR_ARRAY_REF((*__kesl_this));", "}", "void * __kesl_ti_string_a[] = {",
             "\t\"string[]\",", "\t__kesl_arr_destr_string_a,", "};"}));
}

TEST_F(TypeInfoTest, SkipsValuesStaticAutosAndNull) {
  TYPE* vec = make_type("Vec", TYPE_STRUCT);
  TYPE* lonely = make_type("Lonely", TYPE_AUTO);
  lonely->flags = MOD_STATIC;
  add_destructor(lonely);
  // Lonely has a destructor and is still left out because it is static; a null array is skipped as
  // well.
  TYPE_KEY_SET types{ref(vec), ref(lonely), ref(builtin(BUILTIN_INT)), ref(builtin(BUILTIN_NULL)),
                     ref(builtin(BUILTIN_NULL), 1)};
  EXPECT_EQ(write(types), "#include <kesl_runtime.h>\n");
}

TEST_F(TypeInfoTest, ArrayDestructorsByElementKind) {
  TYPE* held = make_type("Held", TYPE_STRUCT);
  add_field(held, "s", ref(builtin(BUILTIN_STRING)));
  add_destructor(held);
  add_default_constructor(held);
  TYPE* plain = make_type("Plain", TYPE_STRUCT);
  add_field(plain, "x", ref(builtin(BUILTIN_INT)));
  struct ROW {
    TYPE_REF type;
    const char* body;
  } rows[] = {
      {ref(held, 1), "\t__KESL_DESTR_ARRAY_VALUE((*__kesl_this), __kesl__Held___destr_Held);\n"},
      {ref(held, 2), "\t__KESL_DESTR_ARRAY_REF((*__kesl_this));\n"},
      {ref(plain, 1), ""},
      {ref(builtin(BUILTIN_INT), 1), ""},
  };
  for (const ROW& row : rows) {
    std::string text = write(TYPE_KEY_SET{row.type});
    std::string name = "__kesl_arr_destr_" + type_key(row.type);
    // The opening parenthesis ties the match to the function itself: the record mentions the name
    // followed by a comma, and Held_a( cannot match Held_a2(.
    size_t open = text.find(name + "(");
    ASSERT_NE(open, std::string::npos) << text;
    // Skips the brace and its line feed, so a destructor without statements yields an empty
    // string.
    size_t body = text.find("{\n", open) + 2;
    EXPECT_EQ(text.substr(body, text.find("}\n", body) - body), row.body) << name;
    EXPECT_EQ(compile_c(text), "") << text;
  }
}

TEST_F(TypeInfoTest, RecordsFollowRankThenName) {
  TYPE* b = make_type("B", TYPE_AUTO);
  TYPE* a = make_type("A", TYPE_AUTO);
  add_destructor(a);
  add_destructor(b);
  // Given out of order on purpose. A[][] must come last although A sorts before B, as its rank is
  // higher.
  TYPE_KEY_SET types{ref(b, 1), ref(a), ref(b), ref(a, 2)};
  std::string text = write(types);
  // Searching with "[] =" finds the definition and passes over an extern declaration, which ends
  // in "[];".
  size_t ta = text.find("__kesl_ti_A[] ="), tb = text.find("__kesl_ti_B[] =");
  size_t tba = text.find("__kesl_ti_B_a[] ="), taa = text.find("__kesl_ti_A_a2[] =");
  EXPECT_LT(ta, tb);
  EXPECT_LT(tb, tba);
  EXPECT_LT(tba, taa);
}

}  // namespace
