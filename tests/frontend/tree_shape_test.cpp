// Tree shapes: which node each production builds, chain order, blocks, lines, and how the
// grammar's ambiguities are decided.
#include <gtest/gtest.h>

#include "semantic/node.h"
#include "parse_helpers.h"

namespace {

// Feeds short sources to the parser and compares the printed tree, as exact text, with the
// expected one. Rows for statements and expressions go through body_tree, which yields the body
// block of one function, while whole modules and line cases go through parse_text, which also
// returns the failure flag and the reports. Every row is parsed on its own, so rows can be added
// or reordered freely, but a change to the tree printer's spacing or node names breaks them
// wherever that text appears. The arena test has no table: it calls parse_module itself because it
// needs the module after the parse.
struct SHAPE_CASE {
  // What this holds depends on the table: statements with their own ";", a bare expression without
  // one, or a complete module.
  const char* source;
  // Operands print in source order but list elements in reverse, so "f(1, 2, 3)" is CALL(NAME:f
  // INT:3 INT:2 INT:1). A bare ITEM keeps the place of an absent part: "struct S { }" has one for
  // its modifiers and one for its members, and dropping either would shift the meaning of the
  // rest.
  const char* tree;
};

// Statements inside `void f() { ... }`: the tree is that function's body block.
const SHAPE_CASE STATEMENT_SHAPES[] = {
    // Lists are chained newest first; single and empty bodies become blocks.
    {"a; b; c;", "BLOCK(NAME:c NAME:b NAME:a)"},
    {"; ;", "BLOCK"},
    {"if (c) ;", "BLOCK(IF(NAME:c ITEM(BLOCK)))"},
    {"{ x; }", "BLOCK(NAME:x)"},
    {"{ x; } { y; }", "BLOCK(BLOCK(NAME:y) BLOCK(NAME:x))"},
    {"x = 1;", "BLOCK(ASSIGN(NAME:x INT:1))"},
    {"if (a) x; else { y; z; }",
     "BLOCK(IF(NAME:a ITEM(BLOCK(NAME:x)) ITEM(BLOCK(NAME:z NAME:y))))"},
    {"while (c) x;", "BLOCK(WHILE(NAME:c BLOCK(NAME:x)))"},
    {"for (int i = 0; i < n; i++) x;",
     "BLOCK(FOR(ITEM(LOCAL_DECL(NAME:int ITEM:i(INT:0))) ITEM(LT(NAME:i NAME:n)) "
     "ITEM(POST_INC(NAME:i)) ITEM(BLOCK(NAME:x))))"},
    {"for (;;) ;", "BLOCK(FOR(ITEM ITEM ITEM ITEM(BLOCK)))"},
    {"return; return x; break; continue; repeat;",
     "BLOCK(REPEAT CONTINUE BREAK RETURN(NAME:x) RETURN)"},
    {"step s; step { } loop l { x; } fixed { } subauto q { }",
     "BLOCK(SUBAUTO:q(BLOCK) FIXED(BLOCK) LOOP:l(BLOCK(NAME:x)) STEP(BLOCK) STEP:s)"},
    {"relax step; relax s; relax; goto g;", "BLOCK(GOTO:g RELAX RELAX:s RELAX_STEP:step)"},
    {"a += send b; a += b; a += post b; a -= b;",
     "BLOCK(UNSUBSCRIBE(NAME:a NAME:b) SUBSCRIBE_POST(NAME:a NAME:b) "
     "SUBSCRIBE(NAME:a NAME:b) SUBSCRIBE(NAME:a NAME:b))"},
    {"send E(1, 2) to a; post; send E;",
     "BLOCK(SEND(ITEM(ITEM(ITEM(NAME:E) ITEM)) ITEM) POST(ITEM ITEM) "
     "SEND(ITEM(ITEM(ITEM(NAME:E) ITEM(INT:2 INT:1))) ITEM(NAME:a)))"},
    {"on E { x; } otherwise y;",
     "BLOCK(OTHERWISE(BLOCK(NAME:y)) ON(ITEM(NAME:E) ITEM(BLOCK(NAME:x))))"},
    // Declarations start with an expression followed by a name.
    {"int[] a;", "BLOCK(LOCAL_DECL(INDEX(NAME:int) ITEM:a))"},
    {"a + b c;", "BLOCK(LOCAL_DECL(ADD(NAME:a NAME:b) ITEM:c))"},
    {"Foo.Bar y;", "BLOCK(LOCAL_DECL(MEMBER:Bar(NAME:Foo) ITEM:y))"},
    {"typeof e w;", "BLOCK(LOCAL_DECL(TYPEOF(NAME:e) ITEM:w))"},
    {"int a = 1, b(2, 3), c;",
     "BLOCK(LOCAL_DECL(NAME:int ITEM:c CTOR_DECLARATOR:b(INT:3 INT:2) ITEM:a(INT:1)))"},
    // "do" ... ")" needs no ";": a ";" after it is an empty statement.
    {"do x; while (c) ; y;", "BLOCK(NAME:y DO(BLOCK(NAME:x) NAME:c))"},
    {"do { } while (c) y;", "BLOCK(NAME:y DO(BLOCK NAME:c))"},
    // Dangling else goes to the nearest if.
    {"if (a) if (b) x; else y;",
     "BLOCK(IF(NAME:a ITEM(BLOCK(IF(NAME:b ITEM(BLOCK(NAME:x)) ITEM(BLOCK(NAME:y)))))))"},
};

// Expressions as statements: the single statement of the body.
const SHAPE_CASE EXPRESSION_SHAPES[] = {
    {"a = b = c", "ASSIGN(NAME:a ASSIGN(NAME:b NAME:c))"},
    {"a ? b : c ? d : e", "CONDITIONAL(NAME:a NAME:b CONDITIONAL(NAME:c NAME:d NAME:e))"},
    {"a ? b = c : d", "CONDITIONAL(NAME:a ASSIGN(NAME:b NAME:c) NAME:d)"},
    {"a ? b : c = d", "ASSIGN(CONDITIONAL(NAME:a NAME:b NAME:c) NAME:d)"},
    {"a || b && c", "OR(NAME:a AND(NAME:b NAME:c))"},
    {"a && b || c", "OR(AND(NAME:a NAME:b) NAME:c)"},
    {"a < b == c", "EQ(LT(NAME:a NAME:b) NAME:c)"},
    {"a == b < c", "LT(EQ(NAME:a NAME:b) NAME:c)"},
    {"a + b * c - d", "SUB(ADD(NAME:a MUL(NAME:b NAME:c)) NAME:d)"},
    {"a / b % c", "MOD(DIV(NAME:a NAME:b) NAME:c)"},
    {"a != b >= c <= d > e", "GT(LE(GE(NE(NAME:a NAME:b) NAME:c) NAME:d) NAME:e)"},
    {"-a * b", "MUL(NEG(NAME:a) NAME:b)"},
    {"!a == ~b", "EQ(NOT(NAME:a) BIT_NOT(NAME:b))"},
    {"+a", "PLUS(NAME:a)"},
    // Prefix operators take postfix operators first; prefix ++ and -- bind between.
    {"-a++", "NEG(POST_INC(NAME:a))"},
    {"-a.b", "NEG(MEMBER:b(NAME:a))"},
    {"++a++", "POST_INC(PRE_INC(NAME:a))"},
    {"--a--", "POST_DEC(PRE_DEC(NAME:a))"},
    {"++a.b", "PRE_INC(MEMBER:b(NAME:a))"},
    {"++a[1]", "PRE_INC(INDEX(NAME:a INT:1))"},
    {"++f()", "PRE_INC(CALL(NAME:f))"},
    // sizeof takes the longest expression.
    {"sizeof a + b", "SIZEOF(ADD(NAME:a NAME:b))"},
    {"sizeof a = b", "SIZEOF(ASSIGN(NAME:a NAME:b))"},
    {"sizeof a ? b : c", "SIZEOF(CONDITIONAL(NAME:a NAME:b NAME:c))"},
    {"f(sizeof a, b)", "CALL(NAME:f NAME:b SIZEOF(NAME:a))"},
    // new forms are complete primaries.
    {"new T(1).f", "MEMBER:f(NEW(NAME:T INT:1))"},
    {"new int[5]", "NEW_ARRAY(NAME:int INT:5)"},
    {"new int[][3]", "NEW_ARRAY(INDEX(NAME:int) INT:3)"},
    // After a parenthesised expression the next token decides whether it is a cast.
    {"(a) - b", "SUB(NAME:a NAME:b)"},
    {"(a) + b", "ADD(NAME:a NAME:b)"},
    {"(a)(b)", "CAST(NAME:a NAME:b)"},
    {"(T)-x", "SUB(NAME:T NAME:x)"},
    {"(a) b", "CAST(NAME:a NAME:b)"},
    {"(T)++x", "CAST(NAME:T PRE_INC(NAME:x))"},
    {"(T)!x", "CAST(NAME:T NOT(NAME:x))"},
    {"(int)(-5)", "CAST(NAME:int NEG(INT:5))"},
    {"(int) -5", "SUB(NAME:int INT:5)"},
    {"(T) x.y", "CAST(NAME:T MEMBER:y(NAME:x))"},
    {"(T) x + y", "ADD(CAST(NAME:T NAME:x) NAME:y)"},
    {"(T) x++", "CAST(NAME:T POST_INC(NAME:x))"},
    {"(a).b", "MEMBER:b(NAME:a)"},
    {"(a)[1]", "INDEX(NAME:a INT:1)"},
    {"(a.b) c", "CAST(MEMBER:b(NAME:a) NAME:c)"},
    // Argument and index lists: leading commas and empty lists.
    {"f(, 1)", "CALL(NAME:f INT:1)"},
    {"f(1, 2, 3)", "CALL(NAME:f INT:3 INT:2 INT:1)"},
    {"a[]", "INDEX(NAME:a)"},
    {"a[1, 2]", "INDEX(NAME:a INT:2 INT:1)"},
    // Primaries.
    {"x.auto", "MEMBER:auto(NAME:x)"},
    {"auto", "NAME:auto"},
    {"global.f", "MEMBER:f(GLOBAL)"},
    {"event", "EVENT"},
    {"this", "THIS:this"},
    {"null", "NULL"},
    {"true == false", "EQ(BOOL:true BOOL:false)"},
    {"\"s\\\"t\"", "STRING:\"s\\\"t\""},
    {"'c'", "CHAR:'c'"},
    {"1.5f + 2.0 + 3", "ADD(ADD(FLOAT:1.5f DOUBLE:2.0) INT:3)"},
    {"string.x + word.y", "ADD(MEMBER:x(NAME:string) MEMBER:y(NAME:word))"},
};

// Whole modules.
const SHAPE_CASE DECLARATION_SHAPES[] = {
    {"int f(int x, int y);",
     "FUNCTION_DECL(ITEM ITEM(SIGNATURE:f(NAME:int ITEM:y(NAME:int) ITEM:x(NAME:int))))"},
    {"int f(, int a);", "FUNCTION_DECL(ITEM ITEM(SIGNATURE:f(NAME:int ITEM:a(NAME:int))))"},
    {"int f(void, int a);", "FUNCTION_DECL(ITEM ITEM(SIGNATURE:f(NAME:int ITEM:a(NAME:int))))"},
    {"int f(void);", "FUNCTION_DECL(ITEM ITEM(SIGNATURE:f(NAME:int)))"},
    {"int f(void x, int);",
     "FUNCTION_DECL(ITEM ITEM(SIGNATURE:f(NAME:int ITEM(NAME:int) ITEM:x(NAME:void))))"},
    {"void f(inout S a, out int[] b, (T) c);",
     "FUNCTION_DECL(ITEM ITEM(SIGNATURE:f(NAME:void ITEM:c(NAME:T) "
     "ITEM:b(OUT(INDEX(NAME:int))) ITEM:a(INOUT(NAME:S)))))"},
    {"public static extern int f() { return 0; }",
     "FUNCTION_DECL(ITEM(EXTERN:extern STATIC:static PUBLIC:public) "
     "ITEM(SIGNATURE:f(NAME:int)) ITEM(BLOCK(RETURN(INT:0))))"},
    {"a.b f(); f g(); ; int h();",
     "FUNCTION_DECL(ITEM ITEM(SIGNATURE:h(NAME:int))) "
     "FUNCTION_DECL(ITEM ITEM(SIGNATURE:g(NAME:f))) "
     "FUNCTION_DECL(ITEM ITEM(SIGNATURE:f(MEMBER:b(NAME:a))))"},
    {"struct S { }", "STRUCT:S(ITEM ITEM)"},
    {"struct S { };", "STRUCT:S(ITEM ITEM)"},
    {"private auto A { }", "AUTO:A(ITEM(PRIVATE:private) ITEM)"},
    {"event E;", "EVENT_DECL:E(ITEM ITEM)"},
    {"protected event E { E(int a); }",
     "EVENT_DECL:E(ITEM(PROTECTED:protected) ITEM(CONSTRUCTOR_DECL(ITEM "
     "ITEM(SIGNATURE:E(ITEM ITEM:a(NAME:int))))))"},
    {"struct S { public int a = 1, b; out E l; int m() { } S() { } }",
     "STRUCT:S(ITEM ITEM(CONSTRUCTOR_DECL(ITEM ITEM(SIGNATURE:S(ITEM)) ITEM(BLOCK)) "
     "METHOD_DECL(ITEM ITEM(SIGNATURE:m(NAME:int)) ITEM(BLOCK)) OUT_LIST:l(NAME:E) "
     "FIELD_DECL(ITEM(PUBLIC:public) ITEM(NAME:int) ITEM(ITEM:b ITEM:a(INT:1)))))"},
    {"struct S { operator int(); operator =(inout S s) { } }",
     "STRUCT:S(ITEM ITEM(OPERATOR_DECL(ITEM ITEM(SIGNATURE:=(ITEM ITEM:s(INOUT(NAME:S)))) "
     "ITEM(BLOCK)) OPERATOR_DECL(ITEM ITEM(SIGNATURE:(T)(NAME:int)))))"},
    {"auto A { step s; step { } loop l { } fixed f; subauto q { } }",
     "AUTO:A(ITEM ITEM(SUBAUTO:q(BLOCK) FIXED:f LOOP:l(BLOCK) STEP(BLOCK) STEP:s))"},
    {"struct S { typeof a.b c; int[] d; }",
     "STRUCT:S(ITEM ITEM(FIELD_DECL(ITEM ITEM(INDEX(NAME:int)) ITEM(ITEM:d)) "
     "FIELD_DECL(ITEM ITEM(TYPEOF(MEMBER:b(NAME:a))) ITEM(ITEM:c))))"},
};

// Rows are passed as they stand, so each must bring the ";" or braces its statements need.
TEST(TreeShape, Statements) {
  // The source is added to the message because all rows fail at this same line; EXPECT rather than
  // ASSERT lets the remaining rows run after a mismatch.
  for (const SHAPE_CASE& c : STATEMENT_SHAPES) EXPECT_EQ(body_tree(c.source), c.tree) << c.source;
}

// The table leaves out what is common to its rows, the closing ";" and the enclosing BLOCK, and
// the loop puts both back.
TEST(TreeShape, Expressions) {
  for (const SHAPE_CASE& c : EXPRESSION_SHAPES) {
    // The wrapper also checks that the source made exactly one statement, since a second would
    // show up as another child of BLOCK. For "-a++" the whole expected text is
    // BLOCK(NEG(POST_INC(NAME:a))). The first piece must be a std::string, as two character
    // pointers cannot be joined with "+".
    std::string expected = std::string("BLOCK(") + c.tree + ")";
    // Without the added ";" the expression would run into the closing brace of the function, which
    // is a syntax error and leaves no tree to compare.
    EXPECT_EQ(body_tree(std::string(c.source) + ";"), expected) << c.source;
  }
}

// These rows hold top-level declarations, which cannot be placed inside a function body, so they
// are parsed as modules of their own.
TEST(TreeShape, Declarations) {
  for (const SHAPE_CASE& c : DECLARATION_SHAPES) {
    PARSED_MODULE parsed = parse_text(c.source);
    // A failed parse leaves the tree empty, and the comparison below would then show only a
    // missing tree; this check prints the reports that say why.
    EXPECT_FALSE(parsed.result.failed) << c.source << "\n" << parsed.output;
    // Top-level declarations are in reverse order too: "a.b f(); f g(); ; int h();" prints h, g,
    // f, and the lone ";" adds no node.
    EXPECT_EQ(parsed.tree, c.tree) << c.source;
  }
}

// Name nodes carry their token's line; keyword names, operators and statements the line of
// the token after them; items and blocks none. A return, send or post also carries the line
// of its ";" (after "~"), where its code is placed, whatever blank lines and comments
// come before the next token.
const SHAPE_CASE LINE_CASES[] = {
    {"int f() {\nreturn\n1;\n\n// done\n}",
     "FUNCTION_DECL@6(ITEM ITEM(SIGNATURE:f@1(NAME:int@1)) ITEM(BLOCK(RETURN@6~3(INT:1@3))))"},
    {"void f() {\nreturn; /* a\nb */\n}",
     "FUNCTION_DECL@4(ITEM ITEM(SIGNATURE:f@1(NAME:void@1)) ITEM(BLOCK(RETURN@4~2)))"},
    {"void f() {\nsend E(1)\nto a;\npost E()\nto a\n;\nsend;\n\n}",
     "FUNCTION_DECL@9(ITEM ITEM(SIGNATURE:f@1(NAME:void@1)) ITEM(BLOCK(SEND@9~7(ITEM ITEM) "
     "POST@7~6(ITEM(ITEM@5(ITEM(NAME:E@4) ITEM)) ITEM(NAME:a@5)) "
     "SEND@4~3(ITEM(ITEM@3(ITEM(NAME:E@2) ITEM(INT:1@2))) ITEM(NAME:a@3)))))"},
    {"void f()\n{\nx\n=\n1;\n}\n",
     "FUNCTION_DECL@7(ITEM ITEM(SIGNATURE:f@1(NAME:void@1)) ITEM(BLOCK(ASSIGN@5(NAME:x@3 "
     "INT:1@5))))"},
    {"void f() {\nif (a)\nx;\n\ny;\n}",
     "FUNCTION_DECL@6(ITEM ITEM(SIGNATURE:f@1(NAME:void@1)) ITEM(BLOCK(NAME:y@5 "
     "IF@5(NAME:a@2 ITEM(BLOCK(NAME:x@3))))))"},
    {"auto A {\nstep\n{ }\n}", "AUTO:A@1(ITEM ITEM(STEP@3(BLOCK)))"},
    {"void f() {\nrelax\n;\nrelax\nstep;\nstep\ns\n;\n}",
     "FUNCTION_DECL@9(ITEM ITEM(SIGNATURE:f@1(NAME:void@1)) ITEM(BLOCK(STEP:s@7 "
     "RELAX_STEP:step@5 RELAX@4)))"},
    {"int\nf(int\n,\nint b\n);",
     "FUNCTION_DECL@5(ITEM ITEM(SIGNATURE:f@2(NAME:int@2 ITEM:b@4(NAME:int@4) "
     "ITEM@3(NAME:int@3))))"},
    {"struct S\n{\npublic\nint a\n;\n}\n",
     "STRUCT:S@1(ITEM ITEM(FIELD_DECL@6(ITEM(PUBLIC:public@4) ITEM(NAME:int@4) "
     "ITEM(ITEM:a@4))))"},
};

TEST(TreeShape, Lines) {
  for (const SHAPE_CASE& c : LINE_CASES) {
    PARSED_MODULE parsed = parse_text(c.source, true);
    EXPECT_FALSE(parsed.result.failed) << c.source << "\n" << parsed.output;
    EXPECT_EQ(parsed.tree, c.tree) << c.source;
  }
}

// Nodes live in the module's node arena; after a syntax error no more are made, however
// much source follows.
TEST(TreeShape, NoNodesAfterTheFirstSyntaxError) {
  // One valid function per line, used alone and then again behind a function with an error, so
  // that both parses read nearly the same amount of source.
  std::string functions;
  // Each body needs seven nodes for its assignment alone (ASSIGN, x, ADD, a, MUL, b, c), so 200
  // functions make at least 1400.
  for (int i = 0; i < 200; ++i)
    functions += "int f" + std::to_string(i) + "() { x = a + b * c; }\n";
  // Returns how many arena blocks one parse took. Context and module are new on each call, so
  // nothing from the first source is counted for the second.
  auto arena_blocks = [](const std::string& source) {
    COMPILER_CONTEXT context;
    std::ostringstream out;
    // The stream is passed by address and has to stay alive through the parse; what is written to
    // it is not compared here.
    context.diagnostics.set_stream(&out);
    MODULE module;
    module.display_name = "m";
    std::istringstream in(source);
    PARSE_RESULT result = parse_module(context, module, in);
    // Checked in both directions: the valid source must give a root and the broken one must not.
    // It has to be an EXPECT, since a fatal ASSERT cannot be used in a function that returns a
    // value.
    EXPECT_EQ(result.root == nullptr, result.failed);
    // The count is taken while the module still exists; the nodes, and with them result.root, must
    // not be used once it is gone.
    return module.node_arena.block_count();
  };
  // Proves that the functions really fill many blocks. Without this, the limit of one block below
  // could hold just because the source was too small; if arena blocks become larger, raise the
  // number of functions rather than lower this bound.
  EXPECT_GT(arena_blocks(functions), 10);
  // Only the result type before the error is built.
  EXPECT_LE(arena_blocks("int g() { x = ; }\n" + functions), 1);
}

}  // namespace
