// Stage A's parse of one module: source bytes in, the module's syntax tree out.
//
// The tree's nodes go into module.node_arena; the result carries its root (top-level
// declarations, newest first), which the caller stores in module.root. Syntax errors are
// printed to the context's output stream, prefixed with the module's display name and
// line; a module with any syntax error has failed and its root is null.
#pragma once

#include <istream>

struct COMPILER_CONTEXT;
struct MODULE;
struct NODE;

struct PARSE_RESULT {
  NODE* root = nullptr;   // null when the parse failed or the module is empty
  bool failed = false;    // any status bit set: the tree must not be used
  int syntax_errors = 0;  // reported syntax errors, added to the run's error count
};

PARSE_RESULT parse_module(COMPILER_CONTEXT& context, MODULE& module, std::istream& in);
