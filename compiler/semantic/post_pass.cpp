#include "semantic/post_pass.h"

#include <algorithm>
#include <span>

#include "semantic/compiler_context.h"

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

 private:
  std::vector<int> list_;
  std::vector<size_t> saved_;
};

struct FIRST_WALK {
  std::vector<int> work;     // block opens and closes, jumps, relaxes, declarations
  std::vector<int> relaxes;  // every OP_RELAX, in order
};

// Step 1: used flags, labels' visible declarations, relax-point numbers.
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
      case OP_LABEL: instruction.second = visible.list(); break;
      case OP_LOCAL:
      case OP_RELAX_LOCAL:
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
      default: break;
    }
  }
  return walk;
}

// Step 2: a local visible where an automaton resumes must survive the return that the
// relax performs, so it lives in the relax stack.
void move_to_relax_stack(CODE& code, const std::vector<int>& relaxes) {
  for (int relax : relaxes) {
    int target = jump_target(code, code[relax]);
    if (target < 0) continue;
    for (int declaration : code[target].second) code[declaration].opcode = OP_RELAX_LOCAL;
  }
}

// The first declaration visible at the target that the jump does not have in place:
// its initialisation would be skipped. -1 when the jump is acceptable.
int skipped_declaration(std::span<const int> at_jump, std::span<const int> at_target, int jump,
                        int target) {
  if (at_target.empty()) return -1;
  if (!at_jump.empty() && at_jump.back() == at_target.back()) return -1;
  if (target < jump) return -1;
  for (size_t i = 0; i < at_target.size(); ++i)
    if (i >= at_jump.size() || at_jump[i] != at_target[i]) return at_target[i];
  return -1;
}

// The declarations of the jump's scope that the target does not share: released by the
// back end before it jumps.
std::vector<int> releases(std::span<const int> at_jump, std::span<const int> at_target) {
  auto [jump_end, target_end] =
      std::mismatch(at_jump.begin(), at_jump.end(), at_target.begin(), at_target.end());
  (void)target_end;
  return std::vector<int>(jump_end, at_jump.end());
}

// Step 4: the jump check and the release lists.
int check_jumps(COMPILER_CONTEXT& compiler, MODULE& module, CODE& code,
                const std::vector<int>& work) {
  int errors = 0;
  VISIBLE_DECLARATIONS visible;
  for (int i : work) {
    INSTRUCTION& instruction = code[i];
    switch (instruction.opcode) {
      case OP_BLOCK_OPEN: visible.open(); break;
      case OP_BLOCK_CLOSE: visible.close(); break;
      case OP_LOCAL:
      case OP_RELAX_LOCAL: visible.declare(i); break;
      case OP_GOTO:
      case OP_RELAX: {
        int target = jump_target(code, instruction);
        if (target < 0) break;
        std::span<const int> at_target = code[target].second;
        int skipped = skipped_declaration(visible.list(), at_target, i, target);
        if (skipped >= 0) {
          compiler.diagnostics.set("name", name_text(code[skipped].name));
          compiler.diagnostics.report(diagnostic_index(1046), code[skipped].line);
          compiler.diagnostics.report_note(DIAG_KSL_GOTO_INFO, &module, instruction.line);
          ++errors;
          break;
        }
        instruction.second = releases(visible.list(), at_target);
        break;
      }
      default: break;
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
