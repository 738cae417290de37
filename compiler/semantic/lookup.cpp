/*
 * Resolves a name, or a name with a signature, against a scope. lookup_in tries variables, then
 * functions, then types and describes the first hit, whereas find_function compares parameters and
 * hands back one METHOD or null. Both draw on by-name indexes stored in the model objects and
 * caught up with their lists just before they are read, so even a lookup writes to the model.
 * After an ambiguous result, list_candidates repeats the search with the same scope, signature and
 * flags to report the contenders.
 */
#include "semantic/lookup.h"

#include "semantic/compiler_context.h"
#include "semantic/descriptor.h"

namespace {

// Interned on each call, because a stored id would mean nothing once another NAME_POOL is active.
NAME_ID conversion_name() { return intern("(T)"); }

// Brings the namespace's by-name index up to date with its lists.
void update_index(NAMESPACE& ns) {
  // With 5 types and types_indexed at 3, only positions 3 and 4 are added. Inserting or reordering
  // earlier entries would leave wrong positions in the index.
  for (; ns.types_indexed < ns.types.size(); ++ns.types_indexed)
    ns.type_index[ns.types[ns.types_indexed]->name].push_back(int(ns.types_indexed));
  for (; ns.functions_indexed < ns.functions.size(); ++ns.functions_indexed)
    ns.function_index[ns.functions[ns.functions_indexed]->name].push_back(
        int(ns.functions_indexed));
}

// The namespace's functions named `name`, in list order.
std::vector<METHOD*> functions_named(NAMESPACE& ns, NAME_ID name) {
  update_index(ns);
  std::vector<METHOD*> result;
  auto found = ns.function_index.find(name);
  if (found != ns.function_index.end())
    for (int i : found->second) result.push_back(ns.functions[i]);
  return result;
}

TYPE_REF variable_ref(const TYPE_REF& declared) {
  return TYPE_REF{REF_VARIABLE, declared.rank, declared.by_reference, declared.target};
}

// Parameters hide locals, and locals hide fields. r is written only on a hit, so the caller's
// default result survives a miss.
bool find_variable(const LOOKUP_SCOPE& scope, NAME_ID name, LOOKUP_RESULT& r) {
  if (scope.method) {
    int i = parameter_position(*scope.method, name);
    if (i >= 0) {
      r = {FOUND_PARAMETER,
           variable_ref(scope.method->params[i].type),
           {scope.method->module, scope.method->line},
           i,
           nullptr};
      return true;
    }
  }
  if (scope.locals) {
    if (const LOCAL* local = scope.locals->find(name)) {
      r = {FOUND_LOCAL,
           variable_ref(local->type),
           {scope.module, local->line},
           local->index,
           nullptr};
      return true;
    }
  }
  if (scope.type) {
    // Among duplicate names the last field wins: for fields a, b, a the name a gives 2.
    int i = field_position(*scope.type, name);
    if (i >= 0) {
      const FIELD& field = scope.type->fields[i];
      r = {FOUND_FIELD, variable_ref(field.type), {scope.type->module, field.line}, i, scope.type};
      return true;
    }
  }
  return false;
}

LOOKUP_RESULT function_result(METHOD* m) {
  return {FOUND_FUNCTION, TYPE_REF{REF_FUNCTION, 0, 0, m}, {m->module, m->line}, -1, nullptr};
}

void report_candidate(DIAGNOSTICS& diagnostics, METHOD* m) {
  // Implicit members and built-ins have no location to point at.
  if (!m->module) return;
  diagnostics.set("name", method_text(*m));
  diagnostics.report_note(DIAG_KSL_AMBIGUITY_INFO, m->module, m->line);
}

// Applies the same filters as find_in_methods, but counts past a second match and ignores
// LOOKUP_FIRST and LOOKUP_LIST.
int count_matches(const std::vector<METHOD*>& candidates, const METHOD& signature, int flags) {
  int count = 0;
  for (METHOD* m : candidates) {
    if (m->name != signature.name) continue;
    if ((flags & LOOKUP_SKIP_CONSTRUCTORS) && m->kind == METHOD_CONSTRUCTOR) continue;
    if (signature_matches(*m, signature)) ++count;
  }
  return count;
}

}  // namespace

std::vector<METHOD*> namespace_functions(NAMESPACE& ns, NAME_ID name) {
  return functions_named(ns, name);
}

std::vector<METHOD*> type_methods(TYPE& type, NAME_ID name) {
  type.method_index.update(type.methods, [](const METHOD* m) { return m->name; });
  std::vector<METHOD*> result;
  // Follows the name's chain through the index in list order: for methods f, g, f the walk for f
  // visits 0, then 2, and ends at -1.
  for (int i = type.method_index.first(name); i >= 0; i = type.method_index.next(i))
    result.push_back(type.methods[i]);
  return result;
}

int field_position(TYPE& type, NAME_ID name) {
  type.field_index.update(type.fields, [](const FIELD& f) { return f.name; });
  return type.field_index.last(name);
}

int parameter_position(METHOD& method, NAME_ID name) {
  method.param_index.update(method.params, [](const PARAM& p) { return p.name; });
  return method.param_index.first(name);
}

LOOKUP_SCOPE scope_of(const CHECK_CONTEXT& context) {
  return LOOKUP_SCOPE{context.module, context.type, context.qualifier, context.method,
                      &context.locals};
}

NAMESPACE* search_namespace(const LOOKUP_SCOPE& scope, int flags) {
  // A qualifier wins even without LOOKUP_QUALIFIED. With the flag but no qualifier the result is
  // null, which keeps the search from falling back to the enclosing type's namespace.
  if (scope.qualifier || (flags & LOOKUP_QUALIFIED)) return scope.qualifier;
  if (scope.type) return scope.type->name_space;
  if (scope.method) {
    if (scope.method->kind == METHOD_FUNCTION) return scope.method->owner_namespace();
    return scope.method->owner_type() ? scope.method->owner_type()->name_space : nullptr;
  }
  return nullptr;
}

TYPE* find_type(const LOOKUP_SCOPE& scope, NAME_ID name, int flags) {
  NAMESPACE* ns = search_namespace(scope, flags);
  if (!ns) return nullptr;
  update_index(*ns);
  auto found = ns->type_index.find(name);
  // An index entry is created together with its first position, so front() exists; it is the
  // earliest declared type of that name.
  return found == ns->type_index.end() ? nullptr : ns->types[found->second.front()];
}

LOOKUP_RESULT lookup_in(const LOOKUP_SCOPE& scope, NAME_ID name, int flags) {
  LOOKUP_RESULT r;
  if (find_variable(scope, name, r)) return r;
  if (scope.type) {
    // Constructors are passed over whatever the flags say, so a name that only they bear can still
    // reach the types below.
    for (METHOD* m : type_methods(*scope.type, name))
      if (m->kind != METHOD_CONSTRUCTOR) return function_result(m);
  }
  if (NAMESPACE* ns = search_namespace(scope, flags)) {
    update_index(*ns);
    auto found = ns->function_index.find(name);
    if (found != ns->function_index.end()) {
      for (int i : found->second)
        if (ns->functions[i]->kind != METHOD_CONSTRUCTOR) return function_result(ns->functions[i]);
    }
  }
  if (TYPE* type = find_type(scope, name, flags)) {
    return {FOUND_TYPE, TYPE_REF{REF_TYPE, 0, 0, type}, {type->module, type->line}, -1, nullptr};
  }
  return r;
}

LOOKUP_RESULT lookup_name(CHECK_CONTEXT& context, NAME_ID name, int flags) {
  return lookup_in(scope_of(context), name, flags);
}

bool signature_matches(const METHOD& candidate, const METHOD& signature) {
  // Conversion operators share one name, so parameters alone cannot tell two of them apart; the
  // result type has to decide.
  if (candidate.name == conversion_name() && signature.name == conversion_name() &&
      !compatible(candidate.result, signature.result))
    return false;
  if (candidate.params.size() != signature.params.size()) return false;
  // The test reads i before decreasing it, so the unsigned counter stops cleanly at zero: two
  // parameters are compared as 1, then 0, and two empty lists match.
  for (size_t i = candidate.params.size(); i-- > 0;)
    if (!compatible(candidate.params[i].type, signature.params[i].type)) return false;
  return true;
}

METHOD* find_in_methods(const std::vector<METHOD*>& candidates, const METHOD& signature, int flags,
                        bool* ambiguous, DIAGNOSTICS* diagnostics) {
  METHOD* found = nullptr;
  for (METHOD* m : candidates) {
    if (m->name != signature.name) continue;
    if ((flags & LOOKUP_SKIP_CONSTRUCTORS) && m->kind == METHOD_CONSTRUCTOR) continue;
    if (flags & LOOKUP_FIRST) return m;
    if (!signature_matches(*m, signature)) continue;
    if (flags & LOOKUP_LIST) {
      if (diagnostics) report_candidate(*diagnostics, m);
      continue;
    }
    // The second match ends the search. The flag is set here but not cleared anywhere in this
    // function, so the caller must reset it beforehand.
    if (found) {
      if (ambiguous) *ambiguous = true;
      return nullptr;
    }
    found = m;
  }
  return found;
}

METHOD* find_function(COMPILER_CONTEXT&, const LOOKUP_SCOPE& scope, const METHOD& signature,
                      int flags, bool* ambiguous) {
  bool local_ambiguous = false;
  // A null from the type's methods means either no match or several. Only the flag tells these
  // apart, so it is needed even when the caller passes no pointer.
  if (!ambiguous) ambiguous = &local_ambiguous;
  *ambiguous = false;
  // In list mode find_in_methods skips over its matches, which would make every overload look
  // absent here.
  int search = flags & ~LOOKUP_LIST;
  if (scope.type) {
    METHOD* m =
        find_in_methods(type_methods(*scope.type, signature.name), signature, search, ambiguous);
    if (m || *ambiguous) return m;
  }
  NAMESPACE* ns = search_namespace(scope, flags);
  if (!ns) return nullptr;
  return find_in_methods(functions_named(*ns, signature.name), signature, search, ambiguous);
}

METHOD* find_function(CHECK_CONTEXT& context, const METHOD& signature, int flags, bool* ambiguous) {
  return find_function(*context.compiler, scope_of(context), signature, flags, ambiguous);
}

void list_candidates(COMPILER_CONTEXT& compiler, const LOOKUP_SCOPE& scope, const METHOD& signature,
                     int flags) {
  // LOOKUP_FIRST would return at the first name, before anything is reported.
  int list = (flags & ~LOOKUP_FIRST) | LOOKUP_LIST;
  // The type's list decides when it matched at all: find_function never went further.
  if (scope.type) {
    std::vector<METHOD*> methods = type_methods(*scope.type, signature.name);
    // Counted beforehand, because listing returns null whether or not it reported anything.
    if (count_matches(methods, signature, flags) > 0) {
      find_in_methods(methods, signature, list, nullptr, &compiler.diagnostics);
      return;
    }
  }
  if (NAMESPACE* ns = search_namespace(scope, flags))
    find_in_methods(functions_named(*ns, signature.name), signature, list, nullptr,
                    &compiler.diagnostics);
}

void list_candidates(CHECK_CONTEXT& context, const METHOD& signature, int flags) {
  list_candidates(*context.compiler, scope_of(context), signature, flags);
}
