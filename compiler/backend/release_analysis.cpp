#include "backend/release_analysis.h"

#include <algorithm>

#include "backend/c_naming.h"

bool needs_release(const TYPE_REF& type) {
  if (!type.type()) return false;
  if (is_reference(type)) return type.type()->kind != TYPE_NULL || type.rank > 0;
  return is_struct_value(type) && type.type()->destructor;
}

namespace {

// Copied and dropped as plain bytes: no count, no constructor, no destructor.
bool plain_value(const TYPE_REF& type) {
  if (!type.type() || is_reference(type)) return false;
  if (!is_struct_value(type)) return true;
  const TYPE* t = type.type();
  return !t->destructor && !t->copy_constructor && !t->assignment;
}

class SCOPE_CHECK {
 public:
  SCOPE_CHECK(const CODE& code, RELEASE_ANALYSIS& analysis, const std::vector<bool>& borrowed)
      : code_(code), analysis_(analysis), borrowed_(borrowed) {}

  // Whether running instruction `index` can give back a count or run a destructor.
  bool releases(int index) const {
    const INSTRUCTION& ins = code_[index];
    switch (ins.opcode) {
      case OP_LOCAL: {
        if (ins.method && !analysis_.releases_nothing(ins.method)) return true;
        const TYPE* t = ins.descriptor.type();
        if (!ins.operands.empty() && is_struct_value(ins.descriptor) && t->copy_constructor &&
            !analysis_.releases_nothing(t->copy_constructor))
          return true;
        return needs_release(ins.descriptor) && !borrowed(index);
      }
      case OP_RELAX_LOCAL: return needs_release(ins.descriptor);
      case OP_GOTO:
        for (int d : ins.second)
          if (d >= 0 && needs_release(code_[d].descriptor) && !borrowed(d)) return true;
        return false;
      case OP_ASSIGN:
        return ins.method != nullptr ||
               !plain_value(declaration_key(code_[ins.operands[0]].descriptor));
      case OP_CALL:
      case OP_METHOD_CALL:
        return !analysis_.releases_nothing(ins.method) || needs_release(ins.method->result);
      case OP_CONSTRUCT:
        return !analysis_.releases_nothing(ins.method) ||
               needs_release(type_ref_of(ins.method->owner_type()));
      case OP_COND_BEGIN: return needs_release(declaration_key(ins.descriptor));
      case OP_LITERAL: return false;  // a string literal's own temporary holds nothing else
      case OP_BLOCK_OPEN:
      case OP_BLOCK_CLOSE:
      case OP_LABEL:
      case OP_VARIABLE:
      case OP_THIS:
      case OP_MEMBER:
      case OP_PRE_INCREMENT:
      case OP_PRE_DECREMENT:
      case OP_POST_INCREMENT:
      case OP_POST_DECREMENT:
      case OP_ARRAY_LENGTH:
      case OP_ARRAY_INDEX:
      case OP_STRING_INDEX:
      case OP_IF:
      case OP_ELSE:
      case OP_COND_ELSE:
      case OP_COND_END:
      case OP_SIZE_OF:
      case OP_CURRENT_EVENT:
      case OP_RETURN: return false;
      // Calls, creations and event actions run code that may release.
      case OP_RELAX:
      case OP_OUT_CALL:
      case OP_NEW_ARRAY:
      case OP_NEW_OBJECT:
      case OP_ON_EVENT:
      case OP_SEND:
      case OP_POST:
      case OP_SUBSCRIBE_QUEUED:
      case OP_SUBSCRIBE:
      case OP_UNSUBSCRIBE: return true;
      // Operators compute from their operands alone.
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
      case OP_CAST: return false;
    }
    return true;  // no opcode of the list: assume the worst
  }

  // A value read from storage that holds its own count, computed without calls or
  // owned temporaries (they are given back after the statement, while the local lives).
  bool held_elsewhere(int index) const {
    const INSTRUCTION& ins = code_[index];
    switch (ins.opcode) {
      case OP_VARIABLE:
      case OP_THIS: return true;
      case OP_MEMBER: return held_elsewhere(ins.operands[0]);
      case OP_ARRAY_INDEX: return held_elsewhere(ins.operands[0]) && pure(ins.operands[1]);
      case OP_CAST: return held_elsewhere(ins.operands[0]);
      default: return false;
    }
  }

 private:
  bool pure(int index) const {
    const INSTRUCTION& ins = code_[index];
    switch (ins.opcode) {
      case OP_LITERAL: return !is_reference(ins.descriptor);
      case OP_VARIABLE:
      case OP_THIS: return true;
      case OP_MEMBER:
      case OP_ARRAY_LENGTH:
      case OP_ARRAY_INDEX:
      case OP_STRING_INDEX:
      case OP_PRE_INCREMENT:
      case OP_PRE_DECREMENT:
      case OP_POST_INCREMENT:
      case OP_POST_DECREMENT: break;
      default:
        if (!is_operator(ins.opcode)) return false;
    }
    for (int op : ins.operands)
      if (op < 0 || op >= index || !pure(op)) return false;
    return true;
  }

  // Declarations past the list's end are not borrowed: an empty list borrows none.
  bool borrowed(int index) const {
    return static_cast<size_t>(index) < borrowed_.size() && borrowed_[index];
  }

  const CODE& code_;
  RELEASE_ANALYSIS& analysis_;
  const std::vector<bool>& borrowed_;
};

// For each instruction, the close of the innermost block open at it (the code's size
// outside every block): the end of the scope of a local declared there.
std::vector<int> scope_ends(const CODE& code) {
  int n = static_cast<int>(code.size());
  std::vector<int> scope_end(n, n);
  std::vector<int> open;
  std::vector<int> close(n, n);
  for (int i = 0; i < n; ++i) {
    if (code[i].opcode == OP_BLOCK_OPEN) open.push_back(i);
    if (code[i].opcode == OP_BLOCK_CLOSE && !open.empty()) {
      close[open.back()] = i;
      open.pop_back();
    }
  }
  open.clear();
  for (int i = 0; i < n; ++i) {
    if (code[i].opcode == OP_BLOCK_CLOSE && !open.empty()) open.pop_back();
    if (!open.empty()) scope_end[i] = close[open.back()];
    if (code[i].opcode == OP_BLOCK_OPEN) open.push_back(i);
  }
  return scope_end;
}

// Operands that are instructions whose value the instruction takes (a jump's label, a
// variable's declaration or parameter index are none).
bool takes_values(const INSTRUCTION& ins) {
  return ins.opcode != OP_GOTO && ins.opcode != OP_VARIABLE && ins.opcode != OP_RELAX;
}

// Where the uses of a local end. A value's C text is placed in the text of the
// instruction that takes it, up to the statement that is written (an instruction no
// later one uses), and C may evaluate the parts of a statement in any order: a use
// lasts until the end of its statement.
class USES {
 public:
  explicit USES(const CODE& code) : code_(code), consumer_(code.size(), -1) {
    for (int c = 0; c < static_cast<int>(code.size()); ++c)
      if (takes_values(code[c]))
        for (int op : code[c].operands)
          if (op >= 0 && op < c) consumer_[op] = c;
  }

  int statement_of(int index) const {
    while (code_[index].used && consumer_[index] > index) index = consumer_[index];
    return index;
  }

  // The reads of local `declaration` in (declaration, end).
  std::vector<int> reads(int declaration, int end) const {
    std::vector<int> found;
    for (int v = declaration + 1; v < end; ++v) {
      const INSTRUCTION& ins = code_[v];
      if (ins.opcode == OP_VARIABLE && !ins.method && !ins.operands.empty() &&
          ins.operands[0] == declaration)
        found.push_back(v);
    }
    return found;
  }

  // Whether `read` is a by-value argument of the call `call`: the call copies it, with
  // a count of its own, before its callee runs.
  bool copied_into(int read, int call) const {
    const INSTRUCTION& c = code_[call];
    if (consumer_[read] != call || !c.method) return false;
    if (c.opcode != OP_CALL && c.opcode != OP_METHOD_CALL && c.opcode != OP_CONSTRUCT) return false;
    size_t first = c.opcode == OP_METHOD_CALL ? 1 : 0;
    for (size_t k = first; k < c.operands.size(); ++k)
      if (c.operands[k] == read)
        return k - first < c.method->params.size() &&
               !c.method->params[k - first].type.by_reference;
    return false;
  }

 private:
  const CODE& code_;
  std::vector<int> consumer_;  // the instruction that takes each value
};

bool holds_no_references(const METHOD* method) {
  for (const PARAM& p : method->params)
    if (!p.type.by_reference && !plain_value(p.type)) return false;
  const TYPE* result = method->result.type();
  return !result || (result->kind == TYPE_VOID && method->result.rank == 0) ||
         plain_value(method->result);
}

// Nothing may be released from the declaration to the end of the statement of the
// last read, except by the call that statement makes if every read in it is one of
// the call's by-value arguments. After that, releases do no harm unless a jump leads
// back to before the last read.
bool safe_to_borrow(const CODE& code, int declaration, int end, const SCOPE_CHECK& check,
                    const USES& uses) {
  std::vector<int> reads = uses.reads(declaration, end);
  int last = declaration;
  for (int read : reads) last = std::max(last, uses.statement_of(read));
  bool handed_over = last != declaration;
  for (int read : reads)
    if (uses.statement_of(read) == last && !uses.copied_into(read, last)) handed_over = false;
  for (int k = declaration + 1; k < last; ++k)
    if (check.releases(k)) return false;
  if (last != declaration && !handed_over && check.releases(last)) return false;
  for (int k = last + 1; k < end; ++k) {
    const INSTRUCTION& ins = code[k];
    if (ins.opcode == OP_GOTO && !ins.operands.empty() && ins.operands[0] > declaration &&
        ins.operands[0] <= last)
      return false;
  }
  return true;
}

}  // namespace

bool is_operator(OPCODE opcode) {
  switch (opcode) {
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
    case OP_CAST: return true;
    default: return false;
  }
}

bool borrowable_type(const TYPE_REF& type) {
  if (!is_reference(type) || !type.type() || type.by_reference) return false;
  if (type.rank > 0) return true;
  const TYPE* t = type.type();
  return t->module != nullptr && (t->kind == TYPE_AUTO || t->kind == TYPE_EVENT);
}

bool borrows_parameter(const PARAM& param) { return borrowable_type(param.type); }

bool instruction_releases(const CODE& code, int index, RELEASE_ANALYSIS& analysis) {
  static const std::vector<bool> none;
  return SCOPE_CHECK(code, analysis, none).releases(index);
}

bool operands_release_nothing(const CODE& code, int call, RELEASE_ANALYSIS& analysis) {
  static const std::vector<bool> none;
  SCOPE_CHECK check(code, analysis, none);
  std::vector<int> pending(code[call].operands.begin(), code[call].operands.end());
  while (!pending.empty()) {
    int index = pending.back();
    pending.pop_back();
    if (index < 0 || index >= call) continue;
    if (check.releases(index)) return false;
    if (takes_values(code[index]))
      pending.insert(pending.end(), code[index].operands.begin(), code[index].operands.end());
  }
  return true;
}

bool RELEASE_ANALYSIS::releases_nothing(const METHOD* method) {
  if (!method) return false;
  // Only the questions of the caller are recorded, not those this answer asks in turn.
  std::set<const METHOD*>* recording = asked;
  if (recording) recording->insert(method);
  auto [it, inserted] = known_.try_emplace(method, STATE::kRunning);
  if (!inserted) return it->second == STATE::kReleasesNothing;
  if (bool nothing = false; known_elsewhere && known_elsewhere(method, &nothing)) {
    it->second = nothing ? STATE::kReleasesNothing : STATE::kReleases;
    return nothing;
  }
  asked = nullptr;
  bool nothing = false;
  if (method->flags & MOD_EXTERN) {
    nothing = holds_no_references(method);
  } else if (method->kind != METHOD_AUTO && method->kind != METHOD_OUT_ACTION &&
             method->kind != METHOD_DESTRUCTOR) {
    // By-value parameters are given back at the end; the caller took a count for each,
    // so with nothing else released on the way none of them reaches 0 there.
    nothing = true;
    for (const PARAM& p : method->params)
      if (!p.type.by_reference && !plain_value(p.type) && !is_reference(p.type)) nothing = false;
    nothing = nothing && quiet_code(method->code);
    // A constructor runs the initialisers of its type's fields first.
    if (method->kind == METHOD_CONSTRUCTOR)
      for (const FIELD& f : method->owner_type()->fields) nothing = nothing && quiet_code(f.code);
  }
  known_[method] = nothing ? STATE::kReleasesNothing : STATE::kReleases;
  asked = recording;
  return nothing;
}

bool RELEASE_ANALYSIS::quiet_code(const CODE& code) {
  std::vector<bool> borrowed = borrowed_locals(code, *this);
  SCOPE_CHECK check(code, *this, borrowed);
  for (int i = 0; i < static_cast<int>(code.size()); ++i)
    if (check.releases(i)) return false;
  return true;
}

std::vector<bool> borrowed_locals(const CODE& code, RELEASE_ANALYSIS& analysis) {
  int n = static_cast<int>(code.size());
  std::vector<bool> borrowed(n, false);
  std::vector<int> scope_end = scope_ends(code);
  SCOPE_CHECK check(code, analysis, borrowed);
  USES uses(code);
  // Inner and later locals first: a borrowed one releases nothing at its scope's end,
  // which may let the locals around it be borrowed too.
  for (int i = n; i-- > 0;) {
    const INSTRUCTION& ins = code[i];
    if (ins.opcode != OP_LOCAL || ins.method || ins.operands.size() != 1) continue;
    if (!borrowable_type(ins.descriptor) || !check.held_elsewhere(ins.operands[0])) continue;
    borrowed[i] = safe_to_borrow(code, i, scope_end[i], check, uses);
  }
  return borrowed;
}
