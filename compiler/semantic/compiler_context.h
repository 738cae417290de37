// The one object of a compiler run: output stream, module map, settings root,
// diagnostic variables, the global namespace with the built-in types, and the back
// end's state. Nothing it owns is freed before the context is released.
#pragma once

#include <map>
#include <memory>
#include <ostream>
#include <string>

#include "semantic/arena.h"
#include "semantic/check_context.h"
#include "semantic/diagnostics.h"
#include "semantic/model.h"

// The fifteen built-in types, in creation order.
enum BUILTIN_TYPE : int {
  BUILTIN_VOID,
  BUILTIN_NULL,
  BUILTIN_BOOL,
  BUILTIN_CHAR,
  BUILTIN_SBYTE,
  BUILTIN_BYTE,
  BUILTIN_SHORT,
  BUILTIN_USHORT,
  BUILTIN_INT,
  BUILTIN_UINT,
  BUILTIN_LONG,
  BUILTIN_ULONG,
  BUILTIN_FLOAT,
  BUILTIN_DOUBLE,
  BUILTIN_STRING,
  BUILTIN_COUNT
};

struct SPECIAL_NAMES {
  NAME_ID empty, auto_, conversion, assign, null_, event, true_, false_, global, length;
};

struct PROJECT_SETTINGS;
struct BACKEND_STATE;  // the C target's settings and written files, defined by the back end

// The back end creates its state and hands over the function that frees it, so the
// context can own the state without seeing its definition.
struct BACKEND_STATE_DELETER {
  void (*release)(BACKEND_STATE*) = nullptr;
  void operator()(BACKEND_STATE* state) const { release(state); }
};
using BACKEND_STATE_PTR = std::unique_ptr<BACKEND_STATE, BACKEND_STATE_DELETER>;

// How deep the checker's recursive evaluation is nested, and where this run's stack ends.
struct EVALUATION_DEPTH {
  int depth = 0;
  char* stack_floor = nullptr;  // below this address the next level may not fit
  bool floor_known = false;     // a run stays on one thread: its stack is measured once
  bool reported = false;        // the nest has been shown
  int unshown = 0;              // later trips of the same outermost evaluation
  int trips = 0;                // every trip of the run (nesting_limit_trips)
};

// The checker's storage for one run, reused from body to body and from walk to walk so
// that a long run does not allocate it anew each time, and given back with the run.
struct CHECKER_SCRATCH {
  EVALUATION_DEPTH depth;
  std::vector<NODE*> walk_buffer;  // the chains of the open SOURCE_ORDER walks
  CODE body_code;                  // every body is built here, then moved into its member
  CHECK_CONTEXT body_context;      // one context serves every body, keeping its stacks
};

struct COMPILER_CONTEXT {
  COMPILER_CONTEXT();
  ~COMPILER_CONTEXT();
  COMPILER_CONTEXT(const COMPILER_CONTEXT&) = delete;
  COMPILER_CONTEXT& operator=(const COMPILER_CONTEXT&) = delete;

  // Where diagnostics, module names and loader/back-end errors go.
  std::ostream& out() const { return diagnostics.stream(); }
  void set_info(const std::string& module_name) { diagnostics.set("info", module_name); }

  // The run's names, first so that they outlive everything else the context owns; the
  // pool is the active one from the context's creation to its end.
  NAME_POOL name_pool;
  NAME_POOL_SCOPE name_scope{name_pool};

  DIAGNOSTICS diagnostics;
  BUFFER_ALLOCATOR arena;  // namespace, built-ins, settings tree
  // Byte-wise name order; every stage walks the modules in this order.
  std::map<std::string, std::unique_ptr<MODULE>> modules;
  const PROJECT_SETTINGS* settings_root = nullptr;

  NAMESPACE* global_namespace = nullptr;
  SPECIAL_NAMES names{};
  TYPE* builtin[BUILTIN_COUNT] = {};
  int next_event_id = 0;
  int next_subauto_id = 0;
  // Declaration pass 2 work that waits for a type completed later (further down its
  // module, or in a module after this one): out lists on an event type whose
  // constructors are not known yet (event -> owner type and out-list node), and structs
  // that hold a not yet completed struct by value (held struct -> holder).
  std::multimap<TYPE*, std::pair<TYPE*, NODE*>> waiting_out_lists;
  std::multimap<TYPE*, TYPE*> waiting_holders;

  CHECKER_SCRATCH checker;
  BACKEND_STATE_PTR backend;
};
