/*
 * Builds the text by mutual recursion: print_tree walks a sibling chain, and print_node hands it
 * each node's child chain.
 */
#include "tree_printer.h"

#include "semantic/node.h"

namespace {

void print_node(const NODE* node, bool with_lines, std::string& out) {
  std::string kind = node_kind_name(node->kind);
  // The 5 skips "NODE_"; a kind with an empty name prints as its number, such as ?7.
  out += kind.empty() ? "?" + std::to_string(node->kind) : kind.substr(5);
  if (node->name != EMPTY_NAME) out += ":" + name_text(node->name);
  if (with_lines && node->line != -1) out += "@" + std::to_string(node->line);
  if (with_lines && node->code_line != -1) out += "~" + std::to_string(node->code_line);
  if (node->child) {
    out += "(";
    out += print_tree(node->child, with_lines);
    out += ")";
  }
}

}  // namespace

std::string print_tree(const NODE* chain, bool with_lines) {
  std::string out;
  for (const NODE* node = chain; node; node = node->next) {
    if (!out.empty()) out += " ";
    print_node(node, with_lines, out);
  }
  return out;
}
