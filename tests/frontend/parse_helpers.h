// Parsing a source text as one module, for the parser tests: the printed tree and
// everything the parser wrote to the output stream.
#pragma once

#include <sstream>
#include <string>

#include "semantic/compiler_context.h"
#include "frontend/source_parser.h"
#include "tree_printer.h"

struct PARSED_MODULE {
  PARSE_RESULT result;
  std::string tree;    // print_tree of the root
  std::string output;  // the syntax errors printed
};

inline PARSED_MODULE parse_text(const std::string& source, bool with_lines = false,
                                const std::string& module_name = "m") {
  COMPILER_CONTEXT context;
  std::ostringstream out;
  context.diagnostics.set_stream(&out);
  MODULE module;
  module.display_name = module_name;
  std::istringstream in(source);
  PARSED_MODULE parsed;
  parsed.result = parse_module(context, module, in);
  module.root = parsed.result.root;
  parsed.tree = print_tree(module.root, with_lines);
  parsed.output = out.str();
  return parsed;
}

// The tree of the body block of `void f() { statements }`.
inline std::string body_tree(const std::string& statements) {
  PARSED_MODULE parsed = parse_text("void f() {\n" + statements + "\n}\n");
  const std::string prefix = "FUNCTION_DECL(ITEM ITEM(SIGNATURE:f(NAME:void)) ITEM(";
  if (parsed.result.failed) return "failed: " + parsed.output;
  if (parsed.tree.rfind(prefix, 0) != 0) return "unexpected: " + parsed.tree;
  return parsed.tree.substr(prefix.size(), parsed.tree.size() - prefix.size() - 2);
}
