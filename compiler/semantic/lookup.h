// Name lookup and overload resolution.
//
// A name is searched in a scope: the variables (parameters, then the open blocks from
// the innermost out, then the fields of the type from the last to the first), then the
// functions (the type's methods, then the functions of a namespace), then the types of
// that namespace. Overloads are matched by compatibility of every parameter, with no
// ranking: two compatible candidates make a call ambiguous.
#pragma once

#include <vector>

#include "semantic/check_context.h"
#include "semantic/diagnostics.h"

enum LOOKUP_FLAG : int {
  LOOKUP_FIRST = 1,  // the first candidate with the name, whatever its parameters
  LOOKUP_SKIP_CONSTRUCTORS = 2,
  LOOKUP_QUALIFIED = 4,  // the right side of a dot: only the qualifier's namespace
  LOOKUP_LIST = 8,       // report every match as a candidate line, return nothing
};

enum FOUND_KIND : int {
  FOUND_NOTHING,
  FOUND_PARAMETER,
  FOUND_LOCAL,
  FOUND_FIELD,
  FOUND_FUNCTION,
  FOUND_TYPE,
};

struct DECLARATION_LOCATION {
  MODULE* module = nullptr;  // null: no location (built-ins, implicit members)
  int line = -1;
};

struct LOOKUP_RESULT {
  int found = FOUND_NOTHING;
  TYPE_REF ref;  // REF_VARIABLE, REF_FUNCTION or REF_TYPE
  DECLARATION_LOCATION where;
  // Parameter index, the local's declaring instruction, or the index in the type's fields.
  int index = -1;
  TYPE* owner = nullptr;  // the type of a field
};

// Where a lookup searches. Built from a checking context, or for a qualified lookup in
// one type or one namespace.
struct LOOKUP_SCOPE {
  MODULE* module = nullptr;  // where the locals are declared
  TYPE* type = nullptr;
  NAMESPACE* qualifier = nullptr;
  METHOD* method = nullptr;
  const OPEN_LOCALS* locals = nullptr;
};

LOOKUP_SCOPE scope_of(const CHECK_CONTEXT& context);
inline LOOKUP_SCOPE type_scope(TYPE* type) {
  return LOOKUP_SCOPE{nullptr, type, nullptr, nullptr, nullptr};
}
inline LOOKUP_SCOPE namespace_scope(NAMESPACE* ns) {
  return LOOKUP_SCOPE{nullptr, nullptr, ns, nullptr, nullptr};
}

LOOKUP_RESULT lookup_in(const LOOKUP_SCOPE& scope, NAME_ID name, int flags);
LOOKUP_RESULT lookup_name(CHECK_CONTEXT& context, NAME_ID name, int flags);
TYPE* find_type(const LOOKUP_SCOPE& scope, NAME_ID name, int flags);

// Whether `candidate` matches the call or declaration `signature` (names already equal):
// equal parameter counts, each pair compatible (compared from the last to the first),
// and for two conversion operators compatible results.
bool signature_matches(const METHOD& candidate, const METHOD& signature);

// Searches one candidate list. Returns the unique match, or null with *ambiguous set
// when a second one matched. With LOOKUP_LIST every match is reported as a candidate
// line through `diagnostics` and null is returned.
METHOD* find_in_methods(const std::vector<METHOD*>& candidates, const METHOD& signature, int flags,
                        bool* ambiguous, DIAGNOSTICS* diagnostics = nullptr);

// The type's methods first (a unique match there ends the search, so a method hides a
// namespace function of the same signature), then the namespace's functions.
METHOD* find_function(COMPILER_CONTEXT& compiler, const LOOKUP_SCOPE& scope,
                      const METHOD& signature, int flags, bool* ambiguous);
METHOD* find_function(CHECK_CONTEXT& context, const METHOD& signature, int flags, bool* ambiguous);

// After an ambiguous find_function: one KSL_AMBIGUITY_INFO line per candidate of the
// list where the ambiguity arose.
void list_candidates(COMPILER_CONTEXT& compiler, const LOOKUP_SCOPE& scope, const METHOD& signature,
                     int flags);
void list_candidates(CHECK_CONTEXT& context, const METHOD& signature, int flags);

// The namespace's functions of that name, in list order.
std::vector<METHOD*> namespace_functions(NAMESPACE& ns, NAME_ID name);
// The type's methods of that name, in list order.
std::vector<METHOD*> type_methods(TYPE& type, NAME_ID name);
// The position of the last field of that name in the type's list, or -1.
int field_position(TYPE& type, NAME_ID name);
// The position of the first parameter of that name, or -1.
int parameter_position(METHOD& method, NAME_ID name);

// The namespace S that plain and qualified lookups search for functions and types.
NAMESPACE* search_namespace(const LOOKUP_SCOPE& scope, int flags);
