// The instructions the expression checker emits, as dumps of real sources: the forms
// the back end translates (calls by kind, implicit objects, out calls, conversions,
// the lowered `&&`, `||` and `?:`) and the order of evaluation.
#include <gtest/gtest.h>

#include "compiled_source.h"
#include "instruction_printer.h"

namespace {

// Compiles small complete sources and compares the printed instructions of one method with an
// expected dump. Each table entry becomes one run of the parameterized test: the source is
// compiled, its messages and error count are checked, the method is looked up by name, and its
// code is printed and compared. A global function is named alone, as "f", and a member with its
// type, as "Player.twice". The four strings are filled by position and share one type, so the
// compiler will not notice two of them swapped.
struct CODE_CASE {
  const char* what;
  const char* source;
  const char* method;
  const char* code;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CODE_CASE. Without it a failing case would be shown as the raw bytes of the struct instead of
// its description.
void PrintTo(const CODE_CASE& c, std::ostream* out) { *out << c.what; }

class ExpressionCode : public ::testing::TestWithParam<CODE_CASE> {};

TEST_P(ExpressionCode, IsEmitted) {
  const CODE_CASE& c = GetParam();
  COMPILED_SOURCE compiled(c.source);
  // The file name alone is the output of a source that compiled without messages. Comparing the
  // text before the error count makes a broken case show its diagnostics in the failure.
  ASSERT_EQ(compiled.output(), "m.kesl\n");
  ASSERT_EQ(compiled.errors, 0);
  METHOD* m = compiled.method(c.method);
  // This must be an ASSERT: it ends the test on a mistyped method name, before the next line
  // dereferences the pointer.
  ASSERT_NE(m, nullptr);
  // The comparison is exact, so a change in numbering, types, operand order or the "used" mark
  // breaks the case. A call standing as a statement has no "used", as METHOD_CALL ->add in
  // Player.twice shows.
  EXPECT_EQ(print_code(m->code), c.code);
}

// Each dump line starts with the instruction's number, and brackets normally hold the numbers of
// its operands. VARIABLE differs: with "->f" the bracket is the parameter's position in f,
// otherwise it is the number of the LOCAL that declared it. In the first case h(q) runs as 4 and
// h(p) as 6, yet CALL [6,4] lists them in written order. In `a || b && a`, COND_ELSE [2,3] pairs
// the test of a with the literal true, and COND_END [4,10] joins that with the result of the &&
// part.
const CODE_CASE CODE_CASES[] = {
    {"parameters and locals are variables; arguments run from the last to the first",
     "int g(int a, int b) { return a; }\n"
     "int h(int n) { return n; }\n"
     "int f(int p) { int q = 2; return g(h(p), h(q)); }\n",
     "f",
     "0 BLOCK_OPEN\n"
     "1 LITERAL 2 :int used\n"
     "2 LOCAL [1] q :int\n"
     "3 VARIABLE [2] q :int used\n"
     "4 CALL [3] :int ->h used\n"
     "5 VARIABLE [0] p :int ->f used\n"
     "6 CALL [5] :int ->h used\n"
     "7 CALL [6,4] :int ->g used\n"
     "8 RETURN [7] :int\n"
     "9 BLOCK_CLOSE\n"},
    {"a field named plainly reads through the implicit object; member calls take it first",
     "auto Player {\n"
     "  int score;\n"
     "  void add(int n) { score = score + n; }\n"
     "  void twice() { add(score); this.add(1); }\n"
     "}\n",
     "Player.twice",
     "0 BLOCK_OPEN\n"
     "1 THIS :Player used\n"
     "2 MEMBER [1] score :int used\n"
     "3 THIS :Player used\n"
     "4 METHOD_CALL [3,2] :void ->add\n"
     "5 THIS :Player used\n"
     "6 LITERAL 1 :int used\n"
     "7 METHOD_CALL [5,6] :void ->add\n"
     "8 BLOCK_CLOSE\n"},
    {"static members are plain calls, through the type name too",
     "auto Tools {\n"
     "  static int one() { return 1; }\n"
     "  static int two() { return one() + Tools.one(); }\n"
     "}\n",
     "Tools.two",
     "0 BLOCK_OPEN\n"
     "1 CALL :int ->one used\n"
     "2 CALL :int ->one used\n"
     "3 ADD [1,2] :int used\n"
     "4 RETURN [3] :int\n"
     "5 BLOCK_CLOSE\n"},
    {"a struct temporary is constructed; a member of an object is a method call on it",
     "struct Point { int x; Point(int a) { x = a; } int get() { return x; } }\n"
     "int f() { return Point(3).get(); }\n",
     "f",
     "0 BLOCK_OPEN\n"
     "1 LITERAL 3 :int used\n"
     "2 CONSTRUCT [1] :Point ->Point used\n"
     "3 METHOD_CALL [2] :int ->get used\n"
     "4 RETURN [3] :int\n"
     "5 BLOCK_CLOSE\n"},
    {"an out call creates the event with the matching constructor first (arguments last to first)",
     "event Note { int n; string text; }\n"
     "auto Player {\n"
     "  out Note notes;\n"
     "  void tell() { notes(1, \"one\"); }\n"
     "}\n",
     "Player.tell",
     "0 BLOCK_OPEN\n"
     "1 LITERAL \"one\" :string used\n"
     "2 LITERAL 1 :int used\n"
     "3 NEW_OBJECT [2,1] :Note ->Note used\n"
     "4 OUT_CALL [3] notes :void ->notes\n"
     "5 BLOCK_CLOSE\n"},
    {"built-in conversions are casts, declared ones calls, null needs none",
     "struct Ball { float r; operator float() { return r; } }\n"
     "auto Player { }\n"
     "float f(Ball b, int n) { Player p = (Player) null; long l = (long) n; return (float) b; }\n",
     "f",
     "0 BLOCK_OPEN\n"
     "1 LITERAL null :null used\n"
     "2 LOCAL [1] p :Player\n"
     "3 VARIABLE [1] n :int ->f used\n"
     "4 CAST [3] :long used\n"
     "5 LOCAL [4] l :long\n"
     "6 VARIABLE [0] b :Ball ->f used\n"
     "7 METHOD_CALL [6] :float ->(T) used\n"
     "8 RETURN [7] :float\n"
     "9 BLOCK_CLOSE\n"},
    {"|| takes true without its right operand, && false",
     "bool f(bool a, bool b) { return a || b && a; }\n", "f",
     "0 BLOCK_OPEN\n"
     "1 VARIABLE [0] a :bool ->f used\n"
     "2 COND_BEGIN [1] :bool used\n"
     "3 LITERAL true :bool used\n"
     "4 COND_ELSE [2,3] :bool used\n"
     "5 VARIABLE [1] b :bool ->f used\n"
     "6 COND_BEGIN [5] :bool used\n"
     "7 VARIABLE [0] a :bool ->f used\n"
     "8 COND_ELSE [6,7] :bool used\n"
     "9 LITERAL false :bool used\n"
     "10 COND_END [8,9] :bool used\n"
     "11 COND_END [4,10] :bool used\n"
     "12 RETURN [11] :bool\n"
     "13 BLOCK_CLOSE\n"},
    {"?: with a null branch takes the reference type",
     "string f(bool c, string s) { return c ? null : s; }\n", "f",
     "0 BLOCK_OPEN\n"
     "1 VARIABLE [0] c :bool ->f used\n"
     "2 COND_BEGIN [1] :string used\n"
     "3 LITERAL null :null used\n"
     "4 COND_ELSE [2,3] :null used\n"
     "5 VARIABLE [1] s :string ->f used\n"
     "6 COND_END [4,5] :string used\n"
     "7 RETURN [6] :string\n"
     "8 BLOCK_CLOSE\n"},
    {"arrays, strings, sizes and increments",
     "int f(int[] a, string s) {\n"
     "  a[0]++;\n"
     "  int[] b = new int[a.length];\n"
     "  return (sizeof s) + (int) s[1] + -a[0];\n"
     "}\n",
     "f",
     "0 BLOCK_OPEN\n"
     "1 VARIABLE [0] a :int[] ->f used\n"
     "2 LITERAL 0 :int used\n"
     "3 ARRAY_INDEX [1,2] :int used\n"
     "4 POST_INCREMENT [3] :int\n"
     "5 VARIABLE [0] a :int[] ->f used\n"
     "6 ARRAY_LENGTH [5] :int used\n"
     "7 NEW_ARRAY [6] :int[] used\n"
     "8 LOCAL [7] b :int[]\n"
     "9 SIZE_OF :string used\n"
     "10 VARIABLE [1] s :string ->f used\n"
     "11 LITERAL 1 :int used\n"
     "12 STRING_INDEX [10,11] :char used\n"
     "13 CAST [12] :int used\n"
     "14 ADD [9,13] :int used\n"
     "15 VARIABLE [0] a :int[] ->f used\n"
     "16 LITERAL 0 :int used\n"
     "17 ARRAY_INDEX [15,16] :int used\n"
     "18 NEGATE [17] :int used\n"
     "19 ADD [14,18] :int used\n"
     "20 RETURN [19] :int\n"
     "21 BLOCK_CLOSE\n"},
    {"an assignment from another type chooses the declared operator =",
     "struct Money { long cents; operator =(int c) { cents = (long) c; } }\n"
     "void f(Money m) { m = 5; }\n",
     "f",
     "0 BLOCK_OPEN\n"
     "1 VARIABLE [0] m :Money ->f used\n"
     "2 LITERAL 5 :int used\n"
     "3 ASSIGN [1,2] :Money ->=\n"
     "4 BLOCK_CLOSE\n"},
    {"new objects take their constructor; plain names of a method call through this",
     "auto Player { Player(int level) { } void go() { Player p = new Player(2); go(); } }\n",
     "Player.go",
     "0 BLOCK_OPEN\n"
     "1 LITERAL 2 :int used\n"
     "2 NEW_OBJECT [1] :Player ->Player used\n"
     "3 LOCAL [2] p :Player\n"
     "4 THIS :Player used\n"
     "5 METHOD_CALL [4] :void ->go\n"
     "6 BLOCK_CLOSE\n"},
};

// Without this line no case would run. The generated test names end in the entry's position in the
// table, so inserting an entry in the middle renumbers the ones after it; a filter that names a
// case by number then selects another one.
INSTANTIATE_TEST_SUITE_P(Expressions, ExpressionCode, ::testing::ValuesIn(CODE_CASES));

}  // namespace
