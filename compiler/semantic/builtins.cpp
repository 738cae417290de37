/*
 * Fills a new compiler context with the names, types and members that exist before any module is
 * read. The special names are interned first, then the global namespace and the types are made in
 * the context's arena. The conversions and the string members come last, because they take their
 * names from c.names and their types from c.builtin.
 */
#include "semantic/builtins.h"

#include "semantic/compiler_context.h"

namespace {

struct BUILTIN_ROW {
  const char* name;
  TYPE_KIND kind;
  int size;
};

// Rows must follow the order of BUILTIN_TYPE: the row number becomes the index in c.builtin, so a
// misplaced row would give BUILTIN_INT some other type.
constexpr BUILTIN_ROW BUILTIN_ROWS[BUILTIN_COUNT] = {
    {"void", TYPE_VOID, -1},    {"null", TYPE_NULL, -1},     {"bool", TYPE_BOOL, 1},
    {"char", TYPE_CHAR, 2},     {"sbyte", TYPE_INTEGER, 1},  {"byte", TYPE_INTEGER, 1},
    {"short", TYPE_INTEGER, 2}, {"ushort", TYPE_INTEGER, 2}, {"int", TYPE_INTEGER, 4},
    {"uint", TYPE_INTEGER, 4},  {"long", TYPE_INTEGER, 8},   {"ulong", TYPE_INTEGER, 8},
    {"float", TYPE_FLOAT, 4},   {"double", TYPE_FLOAT, 8},   {"string", TYPE_AUTO, -1},
};

TYPE_REF type_ref_of(TYPE* type) { return TYPE_REF{REF_TYPE, 0, 0, type}; }

void create_conversions(COMPILER_CONTEXT& c) {
  // char .. double: the eleven types with built-in conversions, each to each.
  for (int owner = BUILTIN_CHAR; owner <= BUILTIN_DOUBLE; ++owner) {
    // A type is also its own target, which gives 11 * 11 = 121 operators. Those of one owner share
    // the name "(T)" and differ only in their result type.
    for (int target = BUILTIN_CHAR; target <= BUILTIN_DOUBLE; ++target) {
      METHOD* m = arena_new<METHOD>(c.arena);
      m->kind = METHOD_OPERATOR;
      m->name = c.names.conversion;
      m->owner = c.builtin[owner];
      m->result = type_ref_of(c.builtin[target]);
      c.builtin[owner]->methods.push_back(m);
    }
  }
}

void create_string_members(COMPILER_CONTEXT& c) {
  TYPE* string = c.builtin[BUILTIN_STRING];
  string->flags = MOD_EXTERN;
  FIELD length;
  length.name = c.names.length;
  length.type = TYPE_REF{REF_TYPE, 0, 0, c.builtin[BUILTIN_INT]};
  string->fields.push_back(length);

  auto member = [&](METHOD_KIND kind, NAME_ID name) {
    METHOD* m = arena_new<METHOD>(c.arena);
    m->kind = kind;
    m->name = name;
    m->flags = MOD_EXTERN;
    m->owner = string;
    m->result = type_ref_of(c.builtin[BUILTIN_VOID]);
    string->methods.push_back(m);
    return m;
  };
  // member() only appends to string->methods; these pointers let code reach the two without
  // searching the list.
  string->default_constructor = member(METHOD_CONSTRUCTOR, string->name);
  string->destructor = member(METHOD_DESTRUCTOR, intern("~string"));
}

}  // namespace

void create_builtin_model(COMPILER_CONTEXT& c) {
  // Filled by position, so the order must match the fields of SPECIAL_NAMES; all are NAME_ID, and
  // a swap would still compile.
  c.names = SPECIAL_NAMES{intern("<empty>"), intern("auto"),  intern("(T)"),  intern("="),
                          intern("null"),    intern("event"), intern("true"), intern("false"),
                          intern("global"),  intern("length")};
  c.global_namespace = arena_new<NAMESPACE>(c.arena);
  c.global_namespace->name = c.names.global;
  for (int i = 0; i < BUILTIN_COUNT; ++i) {
    TYPE* t = arena_new<TYPE>(c.arena);
    t->kind = BUILTIN_ROWS[i].kind;
    t->name_space = c.global_namespace;
    t->name = intern(BUILTIN_ROWS[i].name);
    t->size = BUILTIN_ROWS[i].size;
    // Null gets its slot too, so the checker can reach the type although name lookup in the
    // namespace cannot.
    c.builtin[i] = t;
    // "null" is only the type of the null literal and cannot be named.
    if (i != BUILTIN_NULL) c.global_namespace->types.push_back(t);
  }
  create_conversions(c);
  create_string_members(c);
}
