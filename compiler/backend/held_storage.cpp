// Which object temporaries of member and element accesses hold a count: those whose
// storage a later part of the statement writes or lends by address, when something run
// before that can release.
#include "backend/held_storage.h"

#include "backend/c_naming.h"
#include "semantic/descriptor.h"

namespace {

class HOLD_CHECK {
 public:
  HOLD_CHECK(const CODE& code, RELEASE_ANALYSIS* analysis)
      : code_(code), analysis_(analysis), held_(code.size(), false) {}

  std::vector<bool> run() {
    for (int c = 0; c < static_cast<int>(code_.size()); ++c) {
      const INSTRUCTION& ins = code_[c];
      switch (ins.opcode) {
        case OP_ASSIGN:
          // A struct operator = of the program's runs before the store.
          check_address(ins.operands[0], c, ins.method != nullptr);
          break;
        case OP_CALL:
        case OP_METHOD_CALL:
        case OP_CONSTRUCT:
        case OP_NEW_OBJECT: check_call(c); break;
        default: break;
      }
    }
    return std::move(held_);
  }

 private:
  bool releases(int index) const {
    const INSTRUCTION& ins = code_[index];
    // A new array of scalars or references starts empty: it only allocates.
    if (ins.opcode == OP_NEW_ARRAY &&
        !(ins.descriptor.rank == 1 && is_struct_value(type_ref_of(ins.descriptor.type()))))
      return false;
    // A new object is given back after the statement; only its constructor runs now.
    if (ins.opcode == OP_NEW_OBJECT) return !analysis_ || !analysis_->releases_nothing(ins.method);
    return !analysis_ || instruction_releases(code_, index, *analysis_);
  }

  // The struct receiver and the by-reference arguments: the callee works on their storage
  // while it runs.
  void check_call(int call) {
    const INSTRUCTION& ins = code_[call];
    if (!ins.method) return;
    size_t first = ins.opcode == OP_METHOD_CALL ? 1 : 0;
    bool callee_releases = releases(call);
    if (ins.opcode == OP_METHOD_CALL && !ins.operands.empty() &&
        is_struct_value(code_[ins.operands[0]].descriptor))
      check_address(ins.operands[0], call, callee_releases);
    for (size_t k = first; k < ins.operands.size(); ++k) {
      size_t param = k - first;
      if (param < ins.method->params.size() && ins.method->params[param].type.by_reference)
        check_address(ins.operands[k], call, callee_releases);
    }
  }

  // `address` names storage that `user` writes or lends; `user_releases`: the user itself
  // may release while the storage is in use.
  void check_address(int address, int user, bool user_releases) {
    int access = address;
    while (access >= 0 && code_[access].opcode == OP_MEMBER &&
           !is_reference(code_[code_[access].operands[0]].descriptor))
      access = code_[access].operands[0];  // a field of a struct value: its container
    if (access < 0) return;
    const INSTRUCTION& ins = code_[access];
    bool through_pair =
        (ins.opcode == OP_MEMBER && is_reference(code_[ins.operands[0]].descriptor)) ||
        ins.opcode == OP_ARRAY_INDEX;
    if (!through_pair || held_[access]) return;
    if (may_let_go(access, user, user_releases)) held_[access] = true;
  }

  // Whether what runs after the access reads its object, up to and with its user, may let
  // go of that object.
  bool may_let_go(int access, int user, bool user_releases) const {
    int object = code_[access].operands[0];
    const INSTRUCTION& from = code_[object];
    // A pair in a local (or `this`) stays while the local keeps it: only a store into
    // that local, or a call that takes it by reference, can change it.
    if (from.opcode == OP_THIS) return false;
    if (from.opcode == OP_VARIABLE && !from.descriptor.by_reference) {
      for (int k = access + 1; k <= user; ++k)
        if (changes_variable(k, from)) return true;
      return false;
    }
    if (!is_stored_elsewhere(from)) return false;  // an owned temporary of the statement
    if (user_releases) return true;
    for (int k = access + 1; k < user; ++k)
      if (releases(k)) return true;
    return false;
  }

  // Storage a reference is read from that other code can change: a field, an element, a
  // by-reference parameter.
  static bool is_stored_elsewhere(const INSTRUCTION& ins) {
    return ins.opcode == OP_MEMBER || ins.opcode == OP_ARRAY_INDEX ||
           (ins.opcode == OP_VARIABLE && ins.descriptor.by_reference);
  }

  static bool same_variable(const INSTRUCTION& a, const INSTRUCTION& b) {
    return a.opcode == OP_VARIABLE && b.opcode == OP_VARIABLE && a.method == b.method &&
           !a.operands.empty() && !b.operands.empty() && a.operands[0] == b.operands[0];
  }

  bool changes_variable(int k, const INSTRUCTION& variable) const {
    const INSTRUCTION& ins = code_[k];
    if (ins.opcode == OP_ASSIGN) return same_variable(code_[ins.operands[0]], variable);
    if ((ins.opcode == OP_CALL || ins.opcode == OP_METHOD_CALL || ins.opcode == OP_CONSTRUCT ||
         ins.opcode == OP_NEW_OBJECT) &&
        ins.method) {
      size_t first = ins.opcode == OP_METHOD_CALL ? 1 : 0;
      for (size_t j = first; j < ins.operands.size(); ++j) {
        size_t param = j - first;
        if (param < ins.method->params.size() && ins.method->params[param].type.by_reference &&
            same_variable(code_[ins.operands[j]], variable))
          return true;
      }
    }
    return false;
  }

  const CODE& code_;
  RELEASE_ANALYSIS* analysis_;
  std::vector<bool> held_;
};

}  // namespace

std::vector<bool> held_storage(const CODE& code, RELEASE_ANALYSIS* analysis) {
  return HOLD_CHECK(code, analysis).run();
}
