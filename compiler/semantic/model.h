// The semantic model: the namespace, the modules, the types with their fields and
// methods. The declaration passes create it, the checkers extend it (intermediate code,
// sizes, relax tables) and the back end reads it. Objects live in arenas and are never
// freed one by one.
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "semantic/node.h"
#include "semantic/arena.h"
#include "semantic/instruction.h"
#include "semantic/name_index.h"
#include "semantic/name_pool.h"
#include "semantic/type_ref.h"

struct TYPE;
struct METHOD;

enum MODULE_STATE : int {
  MODULE_LOADED = 0,
  MODULE_PARSED = 1,
  MODULE_DECLARED = 2,
  MODULE_CHECKED = 3,
  MODULE_GENERATED = 4,
};

enum MEMBER_KIND : int { MEMBER_METHOD = 2, MEMBER_TYPE = 3 };

enum TYPE_KIND : int {
  TYPE_VOID = 1,
  TYPE_NULL = 2,
  TYPE_BOOL = 3,
  TYPE_CHAR = 4,
  TYPE_INTEGER = 5,
  TYPE_FLOAT = 6,
  TYPE_STRUCT = 7,
  TYPE_AUTO = 8,
  TYPE_EVENT = 9,
};

enum MODIFIER_FLAG : int {
  MOD_PUBLIC = 1,
  MOD_PROTECTED = 2,
  MOD_PRIVATE = 4,
  MOD_STATIC = 8,
  MOD_EXTERN = 16,
};

enum METHOD_KIND : int {
  METHOD_FUNCTION = 1,
  METHOD_MEMBER = 2,
  METHOD_CONSTRUCTOR = 3,
  METHOD_DESTRUCTOR = 4,
  METHOD_OPERATOR = 5,
  METHOD_OUT_ACTION = 6,
  METHOD_AUTO = 7,
};

enum PARAM_MODE : int { PARAM_BY_VALUE = 0, PARAM_INOUT = 1, PARAM_OUT = 2 };

struct NAMESPACE {
  NAME_ID name = NO_NAME;
  std::vector<TYPE*> types;        // declaration order
  std::vector<METHOD*> functions;  // global functions
  std::vector<void*> unused;       // a third list that nothing fills
  // By-name index over `types` and `functions` (positions in list order), kept by the
  // lookups. The lists only grow, so entries appended since its last use are indexed
  // on the next lookup.
  std::unordered_map<NAME_ID, std::vector<int>> type_index, function_index;
  size_t types_indexed = 0, functions_indexed = 0;
};

struct MODULE_MEMBER {
  MEMBER_KIND kind{};
  void* target = nullptr;
  MODULE_MEMBER* next = nullptr;
  TYPE* type() const { return static_cast<TYPE*>(target); }
  METHOD* method() const { return static_cast<METHOD*>(target); }
};

struct MODULE {
  MODULE_STATE state = MODULE_LOADED;
  std::string display_name;  // {info} of its diagnostics, base of its C file name
  std::string source_path;   // opened exactly as written
  BUFFER_ALLOCATOR node_arena;
  NODE* root = nullptr;  // top-level declarations, newest first
  BUFFER_ALLOCATOR model_arena;
  MODULE_MEMBER* members = nullptr;  // newest first
};

struct FIELD {
  NAME_ID name = NO_NAME;
  TYPE_REF type;
  NODE* initialiser = nullptr;
  CODE code;  // intermediate code of the initialiser
  int line = -1;
};

struct PARAM {
  TYPE_REF type;  // by_reference set for inout and out
  NAME_ID name = NO_NAME;
  PARAM_MODE mode = PARAM_BY_VALUE;
};

// Instruction index -> relax number (1-based), for an automaton body or a subauto.
using RELAX_POINT_TABLE = std::map<int, int>;

struct SUBAUTO {
  int id = 0;                // unique within the compilation
  METHOD* method = nullptr;  // METHOD_AUTO holding its body
  RELAX_POINT_TABLE relax_points;
  int relax_stack_size = 0;
};

struct TYPE {
  TYPE_KIND kind{};
  NAMESPACE* name_space = nullptr;
  NAME_ID name = NO_NAME;
  MODULE* module = nullptr;  // null for built-ins
  int line = -1;
  int flags = 0;
  std::vector<FIELD> fields;
  std::vector<METHOD*> methods;
  // By-name indexes over `fields` and `methods`, kept by the lookups (lookup.h). The
  // field list is reversed once, when the type is completed; its index is forgotten then.
  NAME_INDEX field_index, method_index;
  int size = 0;  // 0 = not computed, -1 = being computed
  RELAX_POINT_TABLE relax_points;
  int relax_stack_size = 0;
  std::vector<NODE*> steps;  // step, loop and fixed declarations in processing order
  std::vector<SUBAUTO> subautos;
  int event_id = -1;
  std::map<NAME_ID, TYPE*> out_lists;  // out-list name -> carried event type
  METHOD* default_constructor = nullptr;
  METHOD* copy_constructor = nullptr;
  METHOD* fieldwise_constructor = nullptr;  // events only
  METHOD* destructor = nullptr;
  METHOD* assignment = nullptr;
  METHOD* automaton = nullptr;  // the method named "auto"
};

struct METHOD {
  METHOD_KIND kind{};
  NAME_ID name = NO_NAME;
  MODULE* module = nullptr;
  int line = -1;
  int flags = 0;
  void* owner = nullptr;  // NAMESPACE for METHOD_FUNCTION, TYPE otherwise
  TYPE_REF result;
  std::vector<PARAM> params;  // source order
  NAME_INDEX param_index;     // kept by the lookups; forgotten when `params` is reordered
  NODE* body = nullptr;
  CODE code;

  NAMESPACE* owner_namespace() const { return static_cast<NAMESPACE*>(owner); }
  TYPE* owner_type() const { return static_cast<TYPE*>(owner); }
};
