// The source parser's actions: they build the syntax tree of one module.
//
// In: the reductions and shifts of the parse driver, the values on its value stack, the
// scanner's current token and line. Out: NODE records in the module's node arena and, when
// `module` is reduced, the chain of top-level declarations as root().
//
// Each production of kesl.grammar names one method here. Tokens that carry text push
// {name id, line}; every nonterminal pushes one value, a NODE pointer or null. A node that
// takes its name from a token carries that token's line; wrapper items and blocks carry
// -1; any other node carries the line of the lookahead token when it is built (the
// scanner's line + 1). Lists are linked newest first.
//
// Once a syntax error has occurred no node is built: the methods still pop their values
// and push null, and never look inside what they popped (after a recovery the stack may
// hold values of another shape).
#pragma once

#include <initializer_list>

#include "semantic/node.h"
#include "frontend/parse_driver.h"
#include "kesl_parse_tables.h"

class SCANNER;
struct MODULE;

class TREE_BUILDER {
 public:
  TREE_BUILDER(PARSE_STATE& state, const SCANNER& scanner, SIMPLE_ERROR_POLICY& policy,
               MODULE& module);

  void run_action(int action);
  // The top-level declarations once `module` was reduced without an error, else null.
  NODE* root() const { return root_; }

 private:
#define KESL_ACTION_METHOD(name) void name();
  KESL_PARSE_ACTIONS(KESL_ACTION_METHOD)
#undef KESL_ACTION_METHOD

  bool building() const { return !(state_.status & PARSE_ERROR); }
  int current_line() const;

  PARSE_VALUE pop() { return state_.stacks.pop(); }
  NODE* pop_node() { return static_cast<NODE*>(state_.stacks.pop().pointer); }
  void push(NODE* node) { state_.stacks.push_pointer(node); }

  // The node constructors return null once building has stopped.
  NODE* make(NODE_KIND kind, NAME_ID name, int line, NODE* child = nullptr);
  NODE* make_here(NODE_KIND kind, NODE* child = nullptr) {
    return make(kind, EMPTY_NAME, current_line(), child);
  }
  // A statement reduced after its ";": its code goes at the ";"'s line.
  NODE* make_statement(NODE_KIND kind, NODE* child = nullptr);
  NODE* make_named(NODE_KIND kind, PARSE_VALUE token, NODE* child = nullptr) {
    return make(kind, token.name, token.number, child);
  }
  NODE* item(NODE* part) { return make(NODE_ITEM, EMPTY_NAME, -1, part); }
  // Links `parts` through their next fields and returns the first.
  NODE* chain(std::initializer_list<NODE*> parts);
  NODE* make_block(NODE* statements);
  void binary(NODE_KIND kind);
  void unary(NODE_KIND kind);
  void keyword_name(const char* keyword);
  void literal(NODE_KIND kind);
  void modifier(NODE_KIND kind, const char* keyword);
  void declaration(NODE_KIND kind, bool has_body);
  void type_declaration(NODE_KIND kind);
  void step_node(bool has_block);
  void statement_pair(NODE_KIND kind);
  void send_or_post(NODE_KIND kind);
  // Error productions report unless a report already stands for this error.
  void report_once(int diagnostic_index);

  PARSE_STATE& state_;
  const SCANNER& scanner_;
  SIMPLE_ERROR_POLICY& policy_;
  MODULE& module_;
  NODE* root_ = nullptr;
  NAME_ID loop_name_, fixed_name_, subauto_name_;
};
