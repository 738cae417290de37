#include "semantic/post_pass.h"

#include <cstddef>

#include "semantic/compiler_context.h"
#include "semantic/visible_declarations.h"

namespace {

// The label a jump goes to, or -1 when it has none (a list from a body with errors is
// never given to this pass, so that only guards against malformed input).
int jump_target(const CODE& code, const INSTRUCTION& jump) {
  if (jump.operands.empty()) return -1;
  int target = jump.operands.front();
  if (target < 0 || target >= static_cast<int>(code.size())) return -1;
  return code[target].opcode == OP_LABEL ? target : -1;
}

// The visible-declaration list V: declarations in order, cut back at every block close.
// Only the walk holds it whole; labels keep a link into the tree of visible_declarations.h.
class VISIBLE_DECLARATIONS {
 public:
  void open() { saved_.push_back(list_.size()); }
  void close() {
    if (saved_.empty()) return;
    list_.resize(saved_.back());
    saved_.pop_back();
  }
  void declare(int index) { list_.push_back(index); }
  const std::vector<int>& list() const { return list_; }
  int innermost() const { return list_.empty() ? -1 : list_.back(); }

 private:
  std::vector<int> list_;
  std::vector<size_t> saved_;
};

struct FIRST_WALK {
  std::vector<int> work;     // block opens and closes, jumps, relaxes, declarations
  std::vector<int> relaxes;  // every OP_RELAX, in order
};

// Step 1: used flags, the links of labels and declarations, relax-point numbers.
FIRST_WALK mark_and_collect(CODE& code, RELAX_POINT_TABLE* relax_points) {
  FIRST_WALK walk;
  VISIBLE_DECLARATIONS visible;
  const int count = static_cast<int>(code.size());
  for (int i = 0; i < count; ++i) {
    INSTRUCTION& instruction = code[i];
    // A variable reference's operand is a declaration or parameter index, not a use of
    // a value: the declaration must stay a statement of its own.
    if (instruction.opcode != OP_VARIABLE) {
      for (int operand : instruction.operands)
        if (operand >= 0 && operand < count) code[operand].used = true;
    }
    switch (instruction.opcode) {
      case OP_BLOCK_OPEN:
        visible.open();
        walk.work.push_back(i);
        break;
      case OP_BLOCK_CLOSE:
        visible.close();
        walk.work.push_back(i);
        break;
      case OP_LABEL: set_visible_link(code, i, visible.innermost()); break;
      case OP_LOCAL:
      case OP_RELAX_LOCAL:
        set_visible_link(code, i, visible.innermost());
        visible.declare(i);
        walk.work.push_back(i);
        break;
      case OP_GOTO: walk.work.push_back(i); break;
      case OP_RELAX: {
        int target = jump_target(code, instruction);
        if (relax_points && target >= 0 && !relax_points->count(target)) {
          int number = static_cast<int>(relax_points->size()) + 1;
          relax_points->emplace(target, number);
        }
        walk.relaxes.push_back(i);
        walk.work.push_back(i);
        break;
      }
      // Values and statements: no block, declaration or jump.
      case OP_CALL:
      case OP_METHOD_CALL:
      case OP_CONSTRUCT:
      case OP_OUT_CALL:
      case OP_VARIABLE:
      case OP_LITERAL:
      case OP_THIS:
      case OP_MEMBER:
      case OP_PRE_INCREMENT:
      case OP_PRE_DECREMENT:
      case OP_POST_INCREMENT:
      case OP_POST_DECREMENT:
      case OP_NEW_ARRAY:
      case OP_NEW_OBJECT:
      case OP_ARRAY_LENGTH:
      case OP_ARRAY_INDEX:
      case OP_STRING_INDEX:
      case OP_ASSIGN:
      case OP_ADD:
      case OP_SUBTRACT:
      case OP_MULTIPLY:
      case OP_DIVIDE:
      case OP_REMAINDER:
      case OP_NEGATE:
      case OP_NOT:
      case OP_COMPLEMENT:
      case OP_OR:
      case OP_AND:
      case OP_EQUAL:
      case OP_NOT_EQUAL:
      case OP_LESS:
      case OP_LESS_EQUAL:
      case OP_GREATER:
      case OP_GREATER_EQUAL:
      case OP_CAST:
      case OP_IF:
      case OP_ELSE:
      case OP_ON_EVENT:
      case OP_COND_BEGIN:
      case OP_COND_ELSE:
      case OP_COND_END:
      case OP_SIZE_OF:
      case OP_RETURN:
      case OP_SEND:
      case OP_POST:
      case OP_CURRENT_EVENT:
      case OP_SUBSCRIBE_QUEUED:
      case OP_SUBSCRIBE:
      case OP_UNSUBSCRIBE: break;
    }
  }
  return walk;
}

// Step 2: a local visible where an automaton resumes must survive the return that the
// relax performs, so it lives in the relax stack. A walk stops at a declaration an earlier
// walk moved: the ones before it were moved with it.
void move_to_relax_stack(CODE& code, const std::vector<int>& relaxes) {
  std::vector<bool> moved(code.size(), false);
  for (int relax : relaxes) {
    int target = jump_target(code, code[relax]);
    if (target < 0) continue;
    for (int d = visible_link(code, target); d >= 0 && !moved[d]; d = visible_link(code, d)) {
      moved[d] = true;
      code[d].opcode = OP_RELAX_LOCAL;
    }
  }
}

// Where the declarations visible at a jump and those visible at its target part ways.
// Both lists are paths from the root of one tree, so they agree up to the innermost
// declaration they share: the target's chain is walked only until it meets the jump's.
struct JUMP_SCOPES {
  size_t shared = 0;        // how many declarations both lists start with
  int first_unshared = -1;  // the target's declaration after those, -1 when there is none
};

class JUMP_CHECK {
 public:
  explicit JUMP_CHECK(const CODE& code) : code_(code), depth_(code.size(), -1) {}

  void open() { visible_.open(); }
  void close() { visible_.close(); }
  void declare(int index) {
    depth_[index] = static_cast<int>(visible_.list().size());
    visible_.declare(index);
  }
  const std::vector<int>& visible() const { return visible_.list(); }

  JUMP_SCOPES scopes(int target) const {
    JUMP_SCOPES scopes;
    int d = visible_link(code_, target);
    for (; d >= 0 && !on_jump_path(d); d = visible_link(code_, d)) scopes.first_unshared = d;
    if (d >= 0) scopes.shared = static_cast<size_t>(depth_[d]) + 1;
    return scopes;
  }

 private:
  bool on_jump_path(int declaration) const {
    int depth = depth_[declaration];
    const std::vector<int>& list = visible_.list();
    return depth >= 0 && static_cast<size_t>(depth) < list.size() && list[depth] == declaration;
  }

  const CODE& code_;
  VISIBLE_DECLARATIONS visible_;
  std::vector<int> depth_;  // a declaration's place in every list that holds it
};

// The first declaration visible at the target that the jump does not have in place:
// its initialisation would be skipped. -1 when the jump is acceptable. A backward jump
// returns to code that already ran.
int skipped_declaration(const JUMP_SCOPES& scopes, int jump, int target) {
  return target < jump ? -1 : scopes.first_unshared;
}

// The declarations of the jump's scope that the target does not share: released by the
// back end before it jumps.
std::vector<int> releases(const std::vector<int>& at_jump, const JUMP_SCOPES& scopes) {
  return std::vector<int>(at_jump.begin() + static_cast<std::ptrdiff_t>(scopes.shared),
                          at_jump.end());
}

// Step 4: the jump check and the release lists.
int check_jumps(COMPILER_CONTEXT& compiler, MODULE& module, CODE& code,
                const std::vector<int>& work) {
  int errors = 0;
  JUMP_CHECK check(code);
  for (int i : work) {
    INSTRUCTION& instruction = code[i];
    switch (instruction.opcode) {
      case OP_BLOCK_OPEN: check.open(); break;
      case OP_BLOCK_CLOSE: check.close(); break;
      case OP_LOCAL:
      case OP_RELAX_LOCAL: check.declare(i); break;
      case OP_GOTO:
      case OP_RELAX: {
        int target = jump_target(code, instruction);
        if (target < 0) break;
        JUMP_SCOPES scopes = check.scopes(target);
        int skipped = skipped_declaration(scopes, i, target);
        if (skipped >= 0) {
          compiler.diagnostics.set("name", name_text(code[skipped].name));
          compiler.diagnostics.report(DIAG_KSL1046, code[skipped].line);
          compiler.diagnostics.report_note(DIAG_KSL_GOTO_INFO, &module, instruction.line);
          ++errors;
          break;
        }
        instruction.second = releases(check.visible(), scopes);
        break;
      }
      // Values and statements: no block, declaration or jump.
      case OP_LABEL:
      case OP_CALL:
      case OP_METHOD_CALL:
      case OP_CONSTRUCT:
      case OP_OUT_CALL:
      case OP_VARIABLE:
      case OP_LITERAL:
      case OP_THIS:
      case OP_MEMBER:
      case OP_PRE_INCREMENT:
      case OP_PRE_DECREMENT:
      case OP_POST_INCREMENT:
      case OP_POST_DECREMENT:
      case OP_NEW_ARRAY:
      case OP_NEW_OBJECT:
      case OP_ARRAY_LENGTH:
      case OP_ARRAY_INDEX:
      case OP_STRING_INDEX:
      case OP_ASSIGN:
      case OP_ADD:
      case OP_SUBTRACT:
      case OP_MULTIPLY:
      case OP_DIVIDE:
      case OP_REMAINDER:
      case OP_NEGATE:
      case OP_NOT:
      case OP_COMPLEMENT:
      case OP_OR:
      case OP_AND:
      case OP_EQUAL:
      case OP_NOT_EQUAL:
      case OP_LESS:
      case OP_LESS_EQUAL:
      case OP_GREATER:
      case OP_GREATER_EQUAL:
      case OP_CAST:
      case OP_IF:
      case OP_ELSE:
      case OP_ON_EVENT:
      case OP_COND_BEGIN:
      case OP_COND_ELSE:
      case OP_COND_END:
      case OP_SIZE_OF:
      case OP_RETURN:
      case OP_SEND:
      case OP_POST:
      case OP_CURRENT_EVENT:
      case OP_SUBSCRIBE_QUEUED:
      case OP_SUBSCRIBE:
      case OP_UNSUBSCRIBE: break;
    }
  }
  return errors;
}

}  // namespace

int run_post_pass(COMPILER_CONTEXT& compiler, MODULE& module, CODE& code,
                  RELAX_POINT_TABLE* relax_points) {
  FIRST_WALK walk = mark_and_collect(code, relax_points);
  move_to_relax_stack(code, walk.relaxes);
  return check_jumps(compiler, module, code, walk.work);
}
