// Declaration passes over real sources: what each type holds once it is completed,
// including the parts that wait for a type declared further on.
#include <gtest/gtest.h>

#include "compiled_source.h"
#include "semantic/descriptor.h"

namespace {

// The type's methods, one descriptor text a line, in list order.
std::string methods_of(const TYPE* type) {
  std::string text;
  for (const METHOD* m : type->methods) text += method_text(*m) + "\n";
  return text;
}

std::string fields_of(const TYPE* type) {
  std::string text;
  for (const FIELD& f : type->fields)
    text += descriptor_text(f.type) + " " + name_text(f.name) + "\n";
  return text;
}

struct SPECIAL {
  bool default_constructor, copy_constructor, destructor, assignment, automaton;
};

SPECIAL special_of(const TYPE* t) {
  return {t->default_constructor != nullptr, t->copy_constructor != nullptr,
          t->destructor != nullptr, t->assignment != nullptr, t->automaton != nullptr};
}

TEST(DeclarationsSource, ImplicitMembersByTypeKind) {
  COMPILED_SOURCE c(
      "struct Plain { int x; double y; }\n"
      "struct Named { string name; int n; }\n"
      "struct Holder { Named inner; }\n"
      "struct Stepping { int x; step s { } }\n"
      "struct Hub { out Hit hits; }\n"
      "auto Walker { }\n"
      "event Hit { int power; string who; }\n"
      "event Custom { Custom(int a) { } }\n");
  ASSERT_EQ(c.output(), "m.kesl\n");
  struct ROW {
    const char* type;
    SPECIAL special;
    const char* methods;
  } rows[] = {
      {"Plain", {true, false, false, false, false}, "Plain()\n"},
      {"Named",
       {true, true, true, true, false},
       "Named()\nvoid Named.~Named()\nNamed(Named)\nvoid Named.operator=(Named)\n"},
      // Destruction is needed through a struct field too.
      {"Holder",
       {true, true, true, true, false},
       "Holder()\nvoid Holder.~Holder()\nHolder(Holder)\nvoid Holder.operator=(Holder)\n"},
      // The automaton body makes a struct need destruction.
      {"Stepping",
       {true, true, true, true, true},
       "void Stepping.auto()\nStepping()\nvoid Stepping.~Stepping()\nStepping(Stepping)\n"
       "void Stepping.operator=(Stepping)\n"},
      // So do out lists: their subscriptions are given back. (Hit comes later in the
      // source, so the out action is added when Hit is completed.)
      {"Hub",
       {true, true, true, true, false},
       "Hub()\nvoid Hub.~Hub()\nHub(Hub)\nvoid Hub.operator=(Hub)\nvoid Hub.hits(int,string)\n"},
      {"Walker",
       {true, false, true, false, true},
       "void Walker.auto()\nWalker()\nvoid Walker.~Walker()\n"},
      // Events without constructors get one taking the fields in source order.
      {"Hit", {false, false, true, false, false}, "Hit(int,string)\nvoid Hit.~Hit()\n"},
      {"Custom", {false, false, true, false, false}, "Custom(int)\nvoid Custom.~Custom()\n"},
  };
  for (const ROW& row : rows) {
    SCOPED_TRACE(row.type);
    TYPE* t = c.type(row.type);
    ASSERT_NE(t, nullptr);
    SPECIAL s = special_of(t);
    EXPECT_EQ(s.default_constructor, row.special.default_constructor);
    EXPECT_EQ(s.copy_constructor, row.special.copy_constructor);
    EXPECT_EQ(s.destructor, row.special.destructor);
    EXPECT_EQ(s.assignment, row.special.assignment);
    EXPECT_EQ(s.automaton, row.special.automaton);
    EXPECT_EQ(methods_of(t), row.methods);
  }
  // The implicit copy and assignment take the value by reference, in by-value mode.
  const PARAM& copied = c.type("Named")->copy_constructor->params.at(0);
  EXPECT_TRUE(copied.type.by_reference);
  EXPECT_EQ(copied.mode, PARAM_BY_VALUE);
  EXPECT_EQ(c.type("Named")->assignment->params.at(0).type.by_reference, 1);
  TYPE* hit = c.type("Hit");
  EXPECT_EQ(hit->fieldwise_constructor, hit->methods[0]);
  EXPECT_EQ(name_text(hit->fieldwise_constructor->params[1].name), "who");
  // The field list holds the fields in the reverse of their source order.
  EXPECT_EQ(fields_of(c.type("Named")), "int n\nstring name\n");
}

TEST(DeclarationsSource, DeclaredSpecialMembersAreClassified) {
  COMPILED_SOURCE c(
      "struct P {\n"
      "  string s;\n"
      "  P(int a) { }\n"
      "  P() { }\n"
      "  P(inout P other) { }\n"
      "  operator =(inout P other) { }\n"
      "  operator =(int a) { }\n"
      "}\n");
  ASSERT_EQ(c.output(), "m.kesl\n");
  TYPE* p = c.type("P");
  EXPECT_EQ(method_text(*p->default_constructor), "P()");
  EXPECT_EQ(method_text(*p->copy_constructor), "P(inout P)");
  EXPECT_EQ(method_text(*p->assignment), "void P.operator=(inout P)");
  EXPECT_EQ(p->copy_constructor->line, 5);
  EXPECT_EQ(p->assignment->line, 6);
  // Only the destructor was missing.
  EXPECT_EQ(
      methods_of(p),
      "P(int)\nP()\nP(inout P)\nvoid P.operator=(inout P)\nvoid P.operator=(int)\nvoid P.~P()\n");
}

TEST(DeclarationsSource, SubautosAndEventsAreNumberedAcrossModules) {
  COMPILED_SOURCE d({{"a.kesl", "event E0 { } auto A { subauto { } subauto named { } }"},
                     {"b.kesl", "event E1 { } auto B { subauto { } }"}});
  ASSERT_EQ(d.output(), "a.kesl\nb.kesl\n");
  TYPE* a = d.type("A");
  TYPE* b = d.type("B");
  ASSERT_EQ(a->subautos.size(), 2u);
  ASSERT_EQ(b->subautos.size(), 1u);
  EXPECT_EQ(name_text(a->subautos[0].method->name), "auto^0");
  EXPECT_EQ(a->subautos[0].id, 0);
  EXPECT_EQ(name_text(a->subautos[1].method->name), "named");
  EXPECT_EQ(a->subautos[1].id, 1);
  EXPECT_EQ(name_text(b->subautos[0].method->name), "auto^2");
  EXPECT_EQ(d.type("E0")->event_id, 0);
  EXPECT_EQ(d.type("E1")->event_id, 1);
  EXPECT_EQ(a->subautos[0].method->kind, METHOD_AUTO);
  EXPECT_EQ(a->subautos[0].method->body->kind, NODE_SUBAUTO);
}

TEST(DeclarationsSource, OutListsTakeEveryEventConstructor) {
  COMPILED_SOURCE c(
      "event Ping { Ping() { } Ping(int n, string s) { } }\n"
      "auto Source { out Ping pings; }\n");
  ASSERT_EQ(c.output(), "m.kesl\n");
  TYPE* source = c.type("Source");
  EXPECT_EQ(methods_of(source),
            "void Source.pings()\nvoid Source.pings(int,string)\nvoid Source.auto()\n"
            "Source()\nvoid Source.~Source()\n");
  EXPECT_EQ(source->out_lists.at(intern("pings")), c.type("Ping"));
  EXPECT_EQ(source->methods[1]->kind, METHOD_OUT_ACTION);
  EXPECT_EQ(source->methods[1]->line, 2);
}

// An out list declared before its event (further down the module, or in a module
// that comes later in name order) gets its out actions once the event is completed.
TEST(DeclarationsSource, OutListsWaitForTheirEvent) {
  COMPILED_SOURCE c({{"a.kesl",
                      "auto Early { out Late lates; out Later laters;\n"
                      "  void go() { lates(1); laters(\"x\"); } }\n"
                      "event Late { int n; }\n"},
                     {"b.kesl", "event Later { string s; }\n"}});
  EXPECT_EQ(c.output(), "a.kesl\nb.kesl\n");
  EXPECT_EQ(c.errors, 0);
  EXPECT_EQ(methods_of(c.type("Early")),
            "void Early.go()\nvoid Early.auto()\nEarly()\nvoid Early.~Early()\n"
            "void Early.lates(int)\nvoid Early.laters(string)\n");
  EXPECT_TRUE(c.compiler.waiting_out_lists.empty());
}

TEST(DeclarationsSource, WaitingOutListStillClashesWithLaterMembers) {
  COMPILED_SOURCE c("auto Early { out Late lates; void lates() { } }\nevent Late { }\n");
  EXPECT_EQ(c.output(),
            "m.kesl\n"
            "m.kesl(1): 'lates': redefinition\n"
            "\tm.kesl(1): see declaration of 'lates'\n");
}

// A struct holding, by value, a struct that is completed later learns of its need for
// destruction when that one is completed, through any number of holders.
TEST(DeclarationsSource, DestructionNeedReachesEarlierHolders) {
  COMPILED_SOURCE c({{"a.kesl",
                      "struct Outer { Middle m; int n; }\n"
                      "struct Middle { Inner i; }\n"
                      "struct Plain { int k; }\n"},
                     {"b.kesl", "struct Inner { string text; }\nstruct Cold { Plain p; }\n"}});
  ASSERT_EQ(c.output(), "a.kesl\nb.kesl\n");
  for (const char* name : {"Outer", "Middle", "Inner"}) {
    SCOPED_TRACE(name);
    SPECIAL s = special_of(c.type(name));
    EXPECT_TRUE(s.destructor);
    EXPECT_TRUE(s.copy_constructor);
    EXPECT_TRUE(s.assignment);
  }
  for (const char* name : {"Plain", "Cold"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(special_of(c.type(name)).destructor);
  }
  // The members are entered in the holder's own module.
  METHOD* outer_destructor = c.type("Outer")->destructor;
  bool in_a = false;
  for (MODULE_MEMBER* m = c.module("a.kesl")->members; m; m = m->next)
    in_a |= m->target == outer_destructor;
  EXPECT_TRUE(in_a);
}

TEST(DeclarationsSource, ValueSizes) {
  COMPILED_SOURCE c(
      "struct Point { int x; int y; }\n"
      "struct Shape { Point a; Point b; bool filled; string name; }\n"
      "struct Tiny { byte b; }\n"
      "event Tick { long at; }\n"
      "auto Clock { out Tick ticks; int n; }\n");
  ASSERT_EQ(c.output(), "m.kesl\n");
  EXPECT_EQ(c.type("Point")->size, 8);
  EXPECT_EQ(c.type("Shape")->size, 8 + 8 + 1 + 8);
  EXPECT_EQ(c.type("Tiny")->size, 4);
  EXPECT_EQ(c.type("Tick")->size, 8);
  EXPECT_EQ(c.type("Clock")->size, 4 + 4);
}

TEST(DeclarationsSource, FailedDeclarationsAreNotEntered) {
  COMPILED_SOURCE c(
      "void f(Nowhere n) { }\n"
      "void g() { }\n"
      "struct S { int x; void m(Nowhere n) { } void k() { } }\n");
  EXPECT_EQ(c.output(),
            "m.kesl\n"
            "m.kesl(1): 'Nowhere': undeclared identifier\n"
            "m.kesl(3): 'Nowhere': undeclared identifier\n");
  EXPECT_EQ(c.errors, 2);
  // After the first error the module's functions and methods are checked, not entered.
  EXPECT_TRUE(c.compiler.global_namespace->functions.empty());
  EXPECT_EQ(methods_of(c.type("S")), "S()\n");
  EXPECT_EQ(c.module()->state, MODULE_DECLARED);
}

}  // namespace
