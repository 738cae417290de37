// Model-level rules that need no parser: modifier folding, name lookup order, value
// sizes and the entry-point check.
#include <gtest/gtest.h>

#include <deque>

#include "model_fixture.h"
#include "semantic/lookup.h"

namespace {

// Exercises four parts of the semantic model on hand-built data: folding modifiers into flags,
// finding names, computing value sizes and checking the entry point. The fixture base supplies the
// compiler context and captures its diagnostics, and the helpers here add modifier chains and
// fields. Line numbers are made up by the tests so that the expected messages and lookup results
// can tell one declaration from another.
class ModelTest : public ::testing::Test, public DECL_MODEL_FIXTURE {
 protected:
  // A modifier chain as the parser links it: the last written modifier first.
  NODE* modifiers(std::vector<NODE_KIND> kinds) {
    NODE* chain = nullptr;
    // The line stands for the written position, which lets an expected message such as "m.kesl(2)"
    // show which modifier was blamed.
    int line = 1;
    for (NODE_KIND kind : kinds) {
      NODE& n = nodes.emplace_back();
      n.kind = kind;
      n.line = line++;
      n.next = chain;
      chain = &n;
    }
    return chain;
  }

  FIELD& field(TYPE* owner, const std::string& name, TYPE_REF type, int line) {
    // Names are not checked for duplicates; LookupOrder relies on this to add "twice" two times.
    FIELD f;
    f.name = intern(name);
    f.type = type;
    f.line = line;
    owner->fields.push_back(f);
    return owner->fields.back();
  }

  // A deque, because the chains hold pointers to its elements and emplace_back leaves those in
  // place. A vector could move them while growing.
  std::deque<NODE> nodes;
};

TEST_F(ModelTest, ModifierFolding) {
  struct ROW {
    std::vector<NODE_KIND> kinds;
    int initial;
    int flags;
    const char* output;
  } rows[] = {
      {{NODE_PUBLIC, NODE_STATIC, NODE_EXTERN}, 0, MOD_PUBLIC | MOD_STATIC | MOD_EXTERN, ""},
      {{NODE_PRIVATE}, 0, MOD_PRIVATE, ""},
      {{NODE_PROTECTED}, MOD_STATIC, MOD_PROTECTED | MOD_STATIC, ""},
      {{NODE_STATIC, NODE_STATIC},
       0,
       MOD_STATIC,
       "m.kesl(2): 'static': more than one familiar attribute specified\n"},
      // Any second access modifier, not only the same one.
      {{NODE_PUBLIC, NODE_PRIVATE, NODE_EXTERN},
       0,
       MOD_PUBLIC,
       "m.kesl(2): 'private': more than one familiar attribute specified\n"},
      // Bits inherited from the type count as written.
      {{NODE_STATIC},
       MOD_STATIC,
       MOD_STATIC,
       "m.kesl(1): 'static': more than one familiar attribute specified\n"},
      {{NODE_EXTERN},
       MOD_EXTERN | MOD_STATIC,
       MOD_EXTERN | MOD_STATIC,
       "m.kesl(1): 'extern': more than one familiar attribute specified\n"},
  };
  for (const ROW& row : rows) {
    // The flags go in as well as out: they start with the bits the type already gives, and new
    // modifiers are added to them.
    int flags = row.initial;
    int errors = fold_modifiers(compiler, modifiers(row.kinds), &flags);
    EXPECT_EQ(flags, row.flags);
    EXPECT_EQ(errors, *row.output ? 1 : 0);
    // Taking the output also empties the stream, so one row's message cannot leak into the next
    // comparison.
    EXPECT_EQ(take_output(), row.output);
  }
}

TEST_F(ModelTest, LookupOrder) {
  TYPE* player = type("Player", TYPE_AUTO, 3);
  field(player, "x", ref(BUILTIN_INT), 4);
  field(player, "twice", ref(BUILTIN_INT), 5);
  // The second "twice" differs in type, so the "long" expected below proves which of the two was
  // found.
  field(player, "twice", ref(BUILTIN_LONG), 6);
  METHOD* m = method("move", METHOD_MEMBER, player, ref(BUILTIN_VOID), 7);
  m->params = {param(ref(BUILTIN_BOOL), PARAM_BY_VALUE, "x")};
  player->methods.push_back(m);
  METHOD* ctor = method("Player", METHOD_CONSTRUCTOR, player, ref(BUILTIN_VOID), 8);
  player->methods.push_back(ctor);
  METHOD* global_move =
      method("move", METHOD_FUNCTION, compiler.global_namespace, ref(BUILTIN_VOID), 9);
  // The fixture's method() does not register what it creates; the function can be found by name
  // only after this push.
  compiler.global_namespace->functions.push_back(global_move);
  METHOD* helper =
      method("helper", METHOD_FUNCTION, compiler.global_namespace, ref(BUILTIN_VOID), 10);
  compiler.global_namespace->functions.push_back(helper);

  OPEN_LOCALS locals;
  locals.open_block();
  locals.declare(LOCAL{intern("y"), ref(BUILTIN_INT), 11, 0});
  locals.open_block();
  locals.declare(LOCAL{intern("y"), ref(BUILTIN_STRING), 12, 5});
  LOOKUP_SCOPE inside{module, player, nullptr, m, &locals};

  LOOKUP_RESULT r = lookup_in(inside, intern("x"), 0);
  EXPECT_EQ(r.found, FOUND_PARAMETER);  // the parameter hides the field
  EXPECT_EQ(descriptor_text(r.ref), "bool");
  EXPECT_EQ(r.ref.category, REF_VARIABLE);
  r = lookup_in(inside, intern("y"), 0);
  EXPECT_EQ(r.found, FOUND_LOCAL);  // the innermost block first
  EXPECT_EQ(r.index, 5);
  EXPECT_EQ(r.where.line, 12);
  locals.close_block();
  EXPECT_EQ(lookup_in(inside, intern("y"), 0).where.line, 11);
  r = lookup_in(inside, intern("twice"), 0);
  EXPECT_EQ(r.found, FOUND_FIELD);  // fields from the last to the first
  EXPECT_EQ(descriptor_text(r.ref), "long");
  r = lookup_in(inside, intern("move"), 0);
  EXPECT_EQ(r.ref.method(), m);  // the type's methods before the namespace's functions
  EXPECT_EQ(lookup_in(inside, intern("helper"), 0).ref.method(), helper);
  // Constructors are not found by name: the type is.
  r = lookup_in(inside, intern("Player"), 0);
  EXPECT_EQ(r.found, FOUND_TYPE);
  EXPECT_EQ(r.where.line, 3);
  EXPECT_EQ(lookup_in(inside, intern("int"), 0).found, FOUND_TYPE);
  // "null" is no type name.
  EXPECT_EQ(lookup_in(inside, intern("null"), 0).found, FOUND_NOTHING);
  // Qualified in the type: its fields and methods only.
  EXPECT_EQ(lookup_in(type_scope(player), intern("helper"), LOOKUP_QUALIFIED).found, FOUND_NOTHING);
  EXPECT_EQ(lookup_in(type_scope(player), intern("int"), LOOKUP_QUALIFIED).found, FOUND_NOTHING);
  // The same "x" gave the parameter earlier. A scope made from the type alone has no method, so
  // the field is no longer hidden.
  EXPECT_EQ(lookup_in(type_scope(player), intern("x"), LOOKUP_QUALIFIED).found, FOUND_FIELD);
  // Qualified in the namespace: its functions and types.
  LOOKUP_SCOPE global = namespace_scope(compiler.global_namespace);
  EXPECT_EQ(lookup_in(global, intern("move"), LOOKUP_QUALIFIED).ref.method(), global_move);
  EXPECT_EQ(lookup_in(global, intern("Player"), LOOKUP_QUALIFIED).found, FOUND_TYPE);
}

TEST_F(ModelTest, ValueSizes) {
  TYPE* point = type("Point", TYPE_STRUCT);
  field(point, "x", ref(BUILTIN_INT), 2);
  field(point, "y", ref(BUILTIN_INT), 3);
  TYPE* hit = type("Hit", TYPE_EVENT);
  TYPE* mixed = type("Mixed", TYPE_STRUCT);
  field(mixed, "flag", ref(BUILTIN_BOOL), 5);
  field(mixed, "name", ref(BUILTIN_STRING), 6);
  field(mixed, "where", type_ref(point), 7);
  field(mixed, "counts", ref(BUILTIN_LONG, 1), 8);
  field(mixed, "d", ref(BUILTIN_DOUBLE), 9);
  TYPE* small = type("Small", TYPE_STRUCT);
  field(small, "b", ref(BUILTIN_BYTE), 10);
  TYPE* empty = type("Empty", TYPE_STRUCT);
  TYPE* publisher = type("Publisher", TYPE_AUTO);
  field(publisher, "last", type_ref(hit), 11);
  publisher->out_lists[intern("hits")] = hit;
  publisher->out_lists[intern("misses")] = hit;

  // Mixed adds up bool 1, string 8, Point 4 + 4, array 8 and double 8, giving 33 without padding
  // or rounding. Small and Empty show a minimum of 4. Publisher has 8 for its event reference and
  // 4 for each out list. Mixed stands before Point, so its size must come out right before the
  // loop reaches Point.
  struct ROW {
    TYPE* type;
    int size;
  } rows[] = {
      {mixed, 1 + 8 + 8 + 8 + 8}, {point, 8}, {small, 4}, {empty, 4}, {publisher, 8 + 4 + 4}};
  for (const ROW& row : rows) {
    EXPECT_EQ(compute_type_size(compiler, *row.type), 0);
    EXPECT_EQ(row.type->size, row.size) << name_text(row.type->name);
  }
  EXPECT_EQ(take_output(), "");
}

TEST_F(ModelTest, RecursionIsReportedInTheModuleOfTheType) {
  auto other = std::make_unique<MODULE>();
  other->display_name = "other.kesl";
  MODULE* other_module = other.get();
  compiler.modules["other.kesl"] = std::move(other);
  TYPE* outer = type("Outer", TYPE_STRUCT, 1);
  TYPE* inner = type("Inner", TYPE_STRUCT, 20);
  // type() puts every type in the fixture's module, so Inner has to be moved by hand for its
  // messages to name other.kesl.
  inner->module = other_module;
  field(outer, "inner", type_ref(inner), 2);
  field(inner, "self", type_ref(inner), 21);
  field(inner, "before", ref(BUILTIN_INT), 22);

  // The walk starts at Outer and meets the recursion inside Inner. It counts as one error and is
  // not reported again for Outer.
  EXPECT_EQ(compute_type_size(compiler, *outer), 1);
  EXPECT_EQ(take_output(),
            "other.kesl(21): 'self': recursion found in value type member declaration\n"
            "\tother.kesl(20): see declaration of 'Inner'\n");
  // The message named another file, so the current file name must be back afterwards, or later
  // diagnostics would point to the wrong module.
  EXPECT_EQ(compiler.diagnostics.variables.at("info"), "m.kesl");
}

TEST_F(ModelTest, VoidFieldIsARecursion) {
  // A void field gets the same message as a real recursion, although Odd does not contain itself.
  TYPE* odd = type("Odd", TYPE_STRUCT, 4);
  field(odd, "nothing", ref(BUILTIN_VOID), 5);
  EXPECT_EQ(compute_type_size(compiler, *odd), 1);
  EXPECT_EQ(take_output(),
            "m.kesl(5): 'nothing': recursion found in value type member declaration\n"
            "\tm.kesl(4): see declaration of 'Odd'\n");
  EXPECT_EQ(compiler.diagnostics.variables.at("info"), "m.kesl");
}

TEST_F(ModelTest, EntryPoint) {
  // Parameters and result as built-in type indices; rank 1 marks an array.
  struct ARG {
    int type, rank;
    PARAM_MODE mode;
  };
  // A wrong result type is reported with the signature as declared, while wrong parameters count
  // as no entry point and the message shows the required signature.
  struct ROW {
    const char* what;
    std::vector<ARG> params;
    int result, result_rank;
    const char* output;
  } rows[] = {
      {"found", {{BUILTIN_STRING, 1, PARAM_BY_VALUE}}, BUILTIN_INT, 0, ""},
      {"void result",
       {{BUILTIN_STRING, 1, PARAM_BY_VALUE}},
       BUILTIN_VOID,
       0,
       "m.kesl: 'void main(string[])': invalid entry point function result type\n"},
      {"array result",
       {{BUILTIN_STRING, 1, PARAM_BY_VALUE}},
       BUILTIN_INT,
       1,
       "m.kesl: 'int[] main(string[])': invalid entry point function result type\n"},
      {"no parameters",
       {},
       BUILTIN_INT,
       0,
       "m.kesl: 'int main(string[])': entry point function not found\n"},
      {"a string",
       {{BUILTIN_STRING, 0, PARAM_BY_VALUE}},
       BUILTIN_INT,
       0,
       "m.kesl: 'int main(string[])': entry point function not found\n"},
      {"two parameters",
       {{BUILTIN_STRING, 1, PARAM_BY_VALUE}, {BUILTIN_INT, 0, PARAM_BY_VALUE}},
       BUILTIN_INT,
       0,
       "m.kesl: 'int main(string[])': entry point function not found\n"},
      // The runtime passes the array itself, not a place to store one.
      {"inout array",
       {{BUILTIN_STRING, 1, PARAM_INOUT}},
       BUILTIN_INT,
       0,
       "m.kesl: 'int main(string[])': entry point function not found\n"},
  };
  for (const ROW& row : rows) {
    SCOPED_TRACE(row.what);
    // A new context per row leaves exactly one main in the namespace; in a shared one the
    // functions of earlier rows would still be there.
    DECL_MODEL_FIXTURE fresh;
    METHOD* main = fresh.method("main", METHOD_FUNCTION, fresh.compiler.global_namespace,
                                fresh.ref(row.result, row.result_rank));
    for (const ARG& a : row.params)
      main->params.push_back(param(fresh.ref(a.type, a.rank), a.mode));
    fresh.compiler.global_namespace->functions.push_back(main);
    EXPECT_EQ(check_entry_point(fresh.compiler), *row.output ? 1 : 0);
    EXPECT_EQ(fresh.take_output(), row.output);
  }
  // The test's own context never received a function, so this covers a program with no main at
  // all.
  EXPECT_EQ(check_entry_point(compiler), 1);
  EXPECT_EQ(take_output(), "m.kesl: 'int main(string[])': entry point function not found\n");
}

}  // namespace
