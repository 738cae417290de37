#include "semantic/compiler_context.h"

#include "semantic/builtins.h"

COMPILER_CONTEXT::COMPILER_CONTEXT() { create_builtin_model(*this); }

// Modules (with their arenas) go first: their objects may point into the context's arena.
COMPILER_CONTEXT::~COMPILER_CONTEXT() { modules.clear(); }
