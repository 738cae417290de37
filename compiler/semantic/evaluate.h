// The one recursive evaluation of syntax-tree nodes.
//
// Every call returns the number of errors it reported (0 is success) and leaves the
// outcome in context.result. Expression kinds are checked here; statement kinds are handed
// to evaluate_statement (statements.h). When context.emit is set, the instructions that
// compute the node are appended to *context.code; the value of an expression is the last
// instruction appended while evaluating it.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "semantic/check_context.h"

int evaluate(CHECK_CONTEXT& context, NODE* node);
// Evaluates with emission switched off (type parts, typeof, sizeof); restores the flag.
int evaluate_without_code(CHECK_CONTEXT& context, NODE* node);

// Appends `instruction` when emitting; returns its index, or -1 when not emitting.
int emit(CHECK_CONTEXT& context, INSTRUCTION instruction);
// The index of the last instruction appended, or -1 (not emitting, or nothing yet).
int last_value(const CHECK_CONTEXT& context);

enum ASSIGN_CHECK : int {
  ASSIGN_OPERATOR,     // "=" and the binary operators
  ASSIGN_DECLARATION,  // local and field initialisers: no l-value rule, no user "="
  ASSIGN_RETURN,       // `return e;` against the method's result
};

// Checks `left op right`; for "=" it may choose a user-defined operator "=" of the
// left's type (*chosen_operator, null otherwise). Reports at `line`.
int check_assignment(CHECK_CONTEXT& context, ASSIGN_CHECK kind, int line, std::string_view op,
                     const TYPE_REF& left, const TYPE_REF& right, METHOD** chosen_operator);

// Evaluates a call's argument chain in chain order (the last written first). Each
// argument must be a value. Fills signature.params with their types and `operands`
// with their value indices, both in source order.
int evaluate_arguments(CHECK_CONTEXT& context, NODE* argument_chain, METHOD& signature,
                       OPERAND_LIST& operands);

// Evaluates `arguments` and finds the constructor of `type` that takes them, reporting
// KSL1045 with the candidates or KSL1030 at `line`. Used by `new T(...)`, local
// declarators `T x(...)` and the event part of send and post.
int find_constructor(CHECK_CONTEXT& context, TYPE* type, NODE* arguments, int line,
                     METHOD** constructor, OPERAND_LIST& operands);

// Diagnostics: sets the variables, then prints the row at `line` (-1: none). Returns 1
// so that raisers can `return report_error(...)`.
using DIAG_VALUES = std::initializer_list<std::pair<const char*, std::string>>;
int report_error(CHECK_CONTEXT& context, int index, int line, DIAG_VALUES values = {});
int report_error(COMPILER_CONTEXT& compiler, int index, int line, DIAG_VALUES values = {});
// "see declaration of '{name}'" at a location; nothing for a location without module.
void report_declaration_note(COMPILER_CONTEXT& compiler, const std::string& name, MODULE* module,
                             int line);

// The elements of a chain built newest first, in source order.
std::vector<NODE*> source_order(NODE* chain);

// The same order for the walks of the body pass, without a vector per walk: walks nest
// (a block inside a block), so they share one buffer, each reading back the part it
// appended, by position, since a nested walk may move the buffer. Use in a range for.
class SOURCE_ORDER {
 public:
  SOURCE_ORDER(COMPILER_CONTEXT& compiler, NODE* chain);
  ~SOURCE_ORDER();
  SOURCE_ORDER(const SOURCE_ORDER&) = delete;
  SOURCE_ORDER& operator=(const SOURCE_ORDER&) = delete;

  class ITERATOR {
   public:
    ITERATOR(const std::vector<NODE*>* nodes, size_t after) : nodes_(nodes), after_(after) {}
    NODE* operator*() const { return (*nodes_)[after_ - 1]; }
    ITERATOR& operator++() {
      --after_;
      return *this;
    }
    bool operator!=(const ITERATOR& other) const { return after_ != other.after_; }

   private:
    const std::vector<NODE*>* nodes_;
    size_t after_;  // one past the element read next (the chain is stored newest first)
  };
  ITERATOR begin() const;
  ITERATOR end() const;

 private:
  std::vector<NODE*>& buffer_;  // the run's walk buffer (CHECKER_SCRATCH)
  size_t first_;                // this walk's part of the shared buffer: [first_, last_)
  size_t last_;
};

// Nesting deeper than this ends with one error line. Every statement, block and operand
// is a level: `{ { } }` is two deep, `- - a` three; `if (b) ...` and `while (b) { ... }`
// cost two levels each (the statement and its body).
// The demo and the examples nest a dozen levels at most; long else-if chains and
// generated sources go further, into the hundreds. Far beyond, the generated C stops
// being useful: each level is one or two brace or parenthesis levels in C, gcc's time
// grows with the square of the block depth (about 3.5 s at 4,000 levels), its own stack
// overflows near 40,000 nested parentheses, and clang stops at 256 nested brackets
// unless given -fbracket-depth. The checker's recursion, a few hundred bytes of stack
// per level, stays small too; on a thread with too small a stack the room left is
// checked as well.
inline constexpr int MAX_NESTING_DEPTH = 4096;

// How often this run's evaluations have stopped at the nesting limit, shown or not: a
// caller that sees it grow knows its part failed for its depth alone, not for an error
// of the source that later code would repeat.
int nesting_limit_trips(const CHECK_CONTEXT& context);
