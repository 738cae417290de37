// Stage A's parse of one module: source bytes in, the module's syntax tree out.
//
// The tree goes to module.root (top-level declarations, newest first), its nodes into
// module.node_arena. Syntax errors are printed to the context's output stream, prefixed
// with the module's display name and line; a module with any syntax error has failed and
// its root stays null.
#pragma once

#include <istream>

#include "driver/stages.h"

PARSE_RESULT parse_module(COMPILER_CONTEXT& context, MODULE& module, std::istream& in);
