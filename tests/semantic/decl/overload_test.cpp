// Overload resolution on hand-built candidates: matching by compatibility of every
// parameter, no ranking, the search flags, methods before namespace functions and the
// candidate list of an ambiguous call.
#include <gtest/gtest.h>

#include "model_fixture.h"
#include "semantic/lookup.h"

namespace {

// Candidates go straight into the vectors the search reads, without parsing any source. The
// expected candidate lists name them in the order a test added them.
class OverloadTest : public ::testing::Test, public DECL_MODEL_FIXTURE {
 protected:
  NAMESPACE* global() { return compiler.global_namespace; }

  // Registers the candidate with the global namespace at once. The line number tells same-named
  // candidates apart in listed output such as m.kesl(4).
  METHOD* function(const std::string& name, std::vector<TYPE_REF> params, int line,
                   TYPE_REF result = TYPE_REF{}) {
    METHOD* m =
        method(name, METHOD_FUNCTION, global(), result.target ? result : ref(BUILTIN_VOID), line);
    for (const TYPE_REF& p : params) m->params.push_back(param(p));
    global()->functions.push_back(m);
    return m;
  }

  // A call's signature: the name and the argument types.
  METHOD call(const std::string& name, std::vector<TYPE_REF> arguments) {
    // The signature is returned by value and not added to the namespace, so it cannot turn up as a
    // candidate for itself.
    METHOD signature;
    signature.kind = METHOD_FUNCTION;
    signature.name = intern(name);
    signature.owner = global();
    signature.result = ref(BUILTIN_VOID);
    for (const TYPE_REF& a : arguments) signature.params.push_back(param(a));
    return signature;
  }

  METHOD* find(const LOOKUP_SCOPE& scope, const METHOD& signature, int flags, bool* ambiguous) {
    return find_function(compiler, scope, signature, flags, ambiguous);
  }
};

TEST_F(OverloadTest, EveryParameterMustBeCompatible) {
  METHOD* int_int = function("f", {ref(BUILTIN_INT), ref(BUILTIN_INT)}, 1);
  METHOD* int_long = function("f", {ref(BUILTIN_INT), ref(BUILTIN_LONG)}, 2);
  // With null as the one argument the two-parameter functions drop out by count, which leaves this
  // one as the single match.
  METHOD* strings = function("f", {ref(BUILTIN_STRING)}, 3);
  struct ROW {
    const char* what;
    std::vector<TYPE_REF> arguments;
    METHOD* expected;
  } rows[] = {
      {"f(int,int)", {ref(BUILTIN_INT), ref(BUILTIN_INT)}, int_int},
      {"f(int,long)", {ref(BUILTIN_INT), ref(BUILTIN_LONG)}, int_long},
      {"f(null) takes the string", {ref(BUILTIN_NULL)}, strings},
      {"no widening", {ref(BUILTIN_SHORT), ref(BUILTIN_INT)}, nullptr},
      {"count differs", {ref(BUILTIN_INT)}, nullptr},
      {"no arguments", {}, nullptr},
  };
  for (const ROW& row : rows) {
    SCOPED_TRACE(row.what);
    // Starts out true so that the check below proves the search clears the flag, also in the rows
    // where it finds nothing.
    bool ambiguous = true;
    EXPECT_EQ(
        find(namespace_scope(global()), call("f", row.arguments), LOOKUP_QUALIFIED, &ambiguous),
        row.expected);
    // A null result alone could mean no match or several; the flag tells the two apart.
    EXPECT_FALSE(ambiguous);
  }
}

// null fits the string and the int array but not the plain int, so two of the three candidates
// match. Nothing picks between them: the result is null and the flag is set.
TEST_F(OverloadTest, TwoCompatibleCandidatesAreAmbiguousAndListed) {
  function("g", {ref(BUILTIN_STRING)}, 4);
  function("g", {ref(BUILTIN_INT)}, 5);
  function("g", {ref(BUILTIN_INT, 1)}, 6);
  METHOD signature = call("g", {ref(BUILTIN_NULL)});
  bool ambiguous = false;
  EXPECT_EQ(find(namespace_scope(global()), signature, LOOKUP_QUALIFIED, &ambiguous), nullptr);
  EXPECT_TRUE(ambiguous);
  // The search itself prints nothing; the report is a separate call that repeats the scope,
  // signature and flags of the failed search.
  EXPECT_EQ(take_output(), "");
  list_candidates(compiler, namespace_scope(global()), signature, LOOKUP_QUALIFIED);
  EXPECT_EQ(take_output(),
            "\tm.kesl(4): could be 'void g(string)'\n"
            "\tm.kesl(6): could be 'void g(int[])'\n");
}

// Both functions named h accept an int, so searching the two scopes as one would make the call
// ambiguous. The method must win because the type comes first.
TEST_F(OverloadTest, MethodOfTheTypeHidesTheNamespaceFunction) {
  TYPE* player = type("Player", TYPE_AUTO);
  METHOD* global_h = function("h", {ref(BUILTIN_INT)}, 1);
  METHOD* member_h = method("h", METHOD_MEMBER, player, ref(BUILTIN_VOID), 2);
  member_h->params = {param(ref(BUILTIN_INT))};
  player->methods.push_back(member_h);
  METHOD* only_global = function("k", {ref(BUILTIN_INT)}, 3);

  // A scope as seen from code within the type: with no flags the search may go on from the type to
  // the namespace.
  LOOKUP_SCOPE inside{module, player, nullptr, nullptr, nullptr};
  bool ambiguous = false;
  EXPECT_EQ(find(inside, call("h", {ref(BUILTIN_INT)}), 0, &ambiguous), member_h);
  EXPECT_EQ(find(inside, call("k", {ref(BUILTIN_INT)}), 0, &ambiguous), only_global);
  // Qualified in the type alone, the namespace is not searched.
  EXPECT_EQ(find(type_scope(player), call("k", {ref(BUILTIN_INT)}), LOOKUP_QUALIFIED, &ambiguous),
            nullptr);
  EXPECT_EQ(
      find(namespace_scope(global()), call("h", {ref(BUILTIN_INT)}), LOOKUP_QUALIFIED, &ambiguous),
      global_h);
}

TEST_F(OverloadTest, AmbiguityAmongMethodsDoesNotFallBackToTheNamespace) {
  TYPE* player = type("Player", TYPE_AUTO);
  for (int line : {7, 8}) {
    METHOD* m = method("s", METHOD_MEMBER, player, ref(BUILTIN_VOID), line);
    m->params = {param(line == 7 ? ref(BUILTIN_STRING) : type_ref(player))};
    player->methods.push_back(m);
  }
  function("s", {ref(BUILTIN_STRING)}, 9);
  LOOKUP_SCOPE inside{module, player, nullptr, nullptr, nullptr};
  METHOD signature = call("s", {ref(BUILTIN_NULL)});
  bool ambiguous = false;
  EXPECT_EQ(find(inside, signature, 0, &ambiguous), nullptr);
  EXPECT_TRUE(ambiguous);
  list_candidates(compiler, inside, signature, 0);
  EXPECT_EQ(take_output(),
            "\tm.kesl(7): could be 'void Player.s(string)'\n"
            "\tm.kesl(8): could be 'void Player.s(Player)'\n");
}

TEST_F(OverloadTest, SearchFlags) {
  TYPE* point = type("Point", TYPE_STRUCT);
  METHOD* constructor = method("Point", METHOD_CONSTRUCTOR, point, ref(BUILTIN_VOID), 1);
  constructor->params = {param(ref(BUILTIN_INT))};
  point->methods.push_back(constructor);
  METHOD signature;
  signature.name = point->name;
  signature.params = {param(ref(BUILTIN_STRING))};
  bool ambiguous = false;
  // The first candidate of the name, whatever its parameters.
  EXPECT_EQ(find_in_methods(point->methods, signature, LOOKUP_FIRST, &ambiguous), constructor);
  // Skipping constructors also holds for LOOKUP_FIRST, and the type has no other method of that
  // name.
  EXPECT_EQ(find_in_methods(point->methods, signature, LOOKUP_FIRST | LOOKUP_SKIP_CONSTRUCTORS,
                            &ambiguous),
            nullptr);
  signature.params = {param(ref(BUILTIN_INT))};
  EXPECT_EQ(find_in_methods(point->methods, signature, 0, &ambiguous), constructor);
  // The same signature matched just before, so the flag alone is what removes the constructor.
  EXPECT_EQ(find_in_methods(point->methods, signature, LOOKUP_SKIP_CONSTRUCTORS, &ambiguous),
            nullptr);
}

// Both conversions share one name and differ in their result type, so that type has to choose
// between them. It is not widened or narrowed: float finds neither int nor long.
TEST_F(OverloadTest, ConversionsMatchByResult) {
  TYPE* ball = type("Ball", TYPE_STRUCT);
  METHOD* to_int = method("(T)", METHOD_OPERATOR, ball, ref(BUILTIN_INT), 1);
  METHOD* to_long = method("(T)", METHOD_OPERATOR, ball, ref(BUILTIN_LONG), 2);
  ball->methods = {to_int, to_long};
  METHOD wanted;
  wanted.kind = METHOD_OPERATOR;
  wanted.name = intern("(T)");
  wanted.owner = ball;
  // The cast gives the third pair the same type as the others; a bare nullptr would deduce another
  // pair type and the braced list would not compile.
  for (auto [target, expected] : {std::pair{BUILTIN_LONG, to_long}, std::pair{BUILTIN_INT, to_int},
                                  std::pair{BUILTIN_FLOAT, static_cast<METHOD*>(nullptr)}}) {
    wanted.result = ref(target);
    EXPECT_EQ(find_function(compiler, type_scope(ball), wanted, LOOKUP_QUALIFIED, nullptr),
              expected);
  }
  // The built-in numeric conversions are found the same way.
  wanted.owner = builtin(BUILTIN_SHORT);
  wanted.result = ref(BUILTIN_DOUBLE);
  METHOD* builtin_conversion = find_function(compiler, type_scope(builtin(BUILTIN_SHORT)), wanted,
                                             LOOKUP_QUALIFIED, nullptr);
  ASSERT_NE(builtin_conversion, nullptr);
  EXPECT_EQ(method_text(*builtin_conversion), "short.operator double()");
}

// The implicit constructor, with no module and line -1, still takes part in matching and makes the
// null argument ambiguous. It is left out of the list, which can therefore hold a single
// candidate.
TEST_F(OverloadTest, CandidatesWithoutLocationAreNotListed) {
  TYPE* point = type("Point", TYPE_STRUCT);
  METHOD* implicit = method("Point", METHOD_CONSTRUCTOR, point, ref(BUILTIN_VOID), -1);
  implicit->module = nullptr;
  implicit->params = {param(ref(BUILTIN_STRING))};
  METHOD* declared = method("Point", METHOD_CONSTRUCTOR, point, ref(BUILTIN_VOID), 12);
  declared->params = {param(ref(BUILTIN_INT, 1))};
  point->methods = {implicit, declared};
  METHOD signature;
  signature.kind = METHOD_CONSTRUCTOR;
  signature.name = point->name;
  signature.owner = point;
  signature.params = {param(ref(BUILTIN_NULL))};
  bool ambiguous = false;
  EXPECT_EQ(find_function(compiler, type_scope(point), signature, LOOKUP_QUALIFIED, &ambiguous),
            nullptr);
  EXPECT_TRUE(ambiguous);
  list_candidates(compiler, type_scope(point), signature, LOOKUP_QUALIFIED);
  EXPECT_EQ(take_output(), "\tm.kesl(12): could be 'Point(int[])'\n");
}

}  // namespace
