// Which used values must be stored where they stand. Per statement (the instructions up
// to one that nothing uses), every read of storage and every effect is an event with a
// place in the documented order (its instruction's index) and a place where the C
// evaluates it (where its text ends up written). Two events that conflict (two effects of
// which one can do anything, a write and a read of the same storage) must be evaluated
// in their documented order: where the later one would be evaluated first, or both in
// one C expression or one instruction's lines, the earlier is stored where it stands. The
// check repeats until no pair is out of order, since a stored value moves its event.
#include "backend/evaluation_order.h"

#include <algorithm>

#include "backend/c_naming.h"
#include "backend/release_analysis.h"
#include "semantic/descriptor.h"

namespace {

// How an instruction's reader uses its text.
enum class USE {
  kEmbedded,  // becomes part of the reader's C expression, evaluated where that is
  kWritten,   // written into a line where the reader stands
  kAddress,   // an lvalue whose address or storage the reader names: nothing is read
};

bool is_scalar(const TYPE_REF& type) {
  const TYPE* t = type.type();
  return t && !is_reference(type) && !is_struct_value(type) && t->kind != TYPE_VOID &&
         t->kind != TYPE_NULL;
}

bool is_increment(OPCODE opcode) {
  return opcode == OP_PRE_INCREMENT || opcode == OP_PRE_DECREMENT || opcode == OP_POST_INCREMENT ||
         opcode == OP_POST_DECREMENT;
}

bool is_call(OPCODE opcode) {
  return opcode == OP_CALL || opcode == OP_METHOD_CALL || opcode == OP_CONSTRUCT ||
         opcode == OP_NEW_OBJECT;
}

// A call whose result the writing pass keeps in the reader's text rather than storing.
bool call_in_text(const INSTRUCTION& ins) {
  return (ins.opcode == OP_CALL || ins.opcode == OP_METHOD_CALL) && ins.method &&
         !is_reference(ins.method->result) && !is_struct_value(ins.method->result);
}

// The first operand of a call that is an argument, and the parameter it goes to.
size_t first_argument(const INSTRUCTION& ins) { return ins.opcode == OP_METHOD_CALL ? 1 : 0; }

constexpr int kShared = -1;  // storage anything can reach: fields, elements, by-reference
constexpr int kNoStorage = -2;
constexpr int kOutsideStorage = -3;  // input, output, clocks: what no read of storage sees

// A read or an effect with its place in the documented order.
struct EVENT {
  EVENT(int index, bool effect, bool anything, int storage)
      : order(index), instruction(index), effect(effect), anything(anything), storage(storage) {}
  int order = 0;
  int instruction = 0;              // the instruction whose text evaluates it
  bool effect = false;              // changes something
  bool anything = false;            // an effect that may do anything (a call that is not quiet)
  int storage = kNoStorage;         // read or written storage: a private id, or kShared
  bool at_position = false;         // a check written where its instruction stands
  std::vector<int> private_writes;  // private storage a call reaches through its arguments
};

class ORDER_CHECK {
 public:
  ORDER_CHECK(const CODE& code, EFFECT_ANALYSIS& effects, const std::vector<bool>& checked)
      : code_(code),
        effects_(effects),
        checked_(checked),
        reader_(code.size(), -1),
        stored_(code.size(), false) {
    for (int i = 0; i < static_cast<int>(code.size()); ++i) {
      const INSTRUCTION& ins = code[i];
      if (ins.opcode == OP_VARIABLE || ins.opcode == OP_GOTO || ins.opcode == OP_RELAX) continue;
      for (size_t k = 0; k < ins.operands.size(); ++k) {
        int op = ins.operands[k];
        if (op < 0 || op >= i) continue;
        // A conditional's branch instructions name the branch before as their first
        // operand: a link, not a value.
        if (k == 0 && (ins.opcode == OP_COND_ELSE || ins.opcode == OP_COND_END)) continue;
        reader_[op] = i;
      }
    }
  }

  std::vector<bool> run() {
    int first = 0;
    for (int i = 0; i < static_cast<int>(code_.size()); ++i) {
      if (code_[i].used) continue;
      check_statement(first, i);
      first = i + 1;
    }
    return std::move(stored_);
  }

 private:
  USE use_of(int index) const {
    int reader = reader_[index];
    if (reader < 0) return USE::kWritten;
    const INSTRUCTION& r = code_[reader];
    size_t position = 0;
    while (position < r.operands.size() && r.operands[position] != index) ++position;
    if (is_operator(r.opcode)) return USE::kEmbedded;
    if (is_increment(r.opcode)) return USE::kAddress;
    if (r.opcode == OP_MEMBER)
      return is_reference(code_[index].descriptor) ? USE::kWritten : USE::kEmbedded;
    if (r.opcode == OP_ASSIGN) return position == 0 ? USE::kAddress : USE::kWritten;
    if (is_call(r.opcode) && r.method) {
      if (r.opcode == OP_METHOD_CALL && position == 0) return USE::kAddress;
      size_t param = position - first_argument(r);
      if (param < r.method->params.size() && r.method->params[param].type.by_reference &&
          is_lvalue_text(index))
        return USE::kAddress;
    }
    return USE::kWritten;
  }

  // Operands a by-reference parameter takes by address: those the preparation pass gives
  // no temporary (prepare_code.cpp, is_lvalue).
  bool is_lvalue_text(int index) const {
    const INSTRUCTION& ins = code_[index];
    switch (ins.opcode) {
      case OP_VARIABLE:
      case OP_MEMBER:
      case OP_ARRAY_INDEX:
      case OP_STRING_INDEX:
      case OP_THIS:
      case OP_CURRENT_EVENT:
      case OP_COND_END:
      case OP_NEW_OBJECT:
      case OP_NEW_ARRAY:
      case OP_CONSTRUCT:
      case OP_ASSIGN: return true;
      case OP_LITERAL: return is_reference(ins.descriptor);
      case OP_CALL:
      case OP_METHOD_CALL: return is_reference(ins.descriptor) || is_struct_value(ins.descriptor);
      default: return false;
    }
  }

  // Where the text of `index` is evaluated: where it is stored, written, or where the
  // expression that embeds it is.
  int evaluated_at(int index) const {
    int at = index;
    while (!stored_[at] && code_[at].used && reader_[at] >= 0) {
      USE use = use_of(at);
      at = reader_[at];
      if (use != USE::kEmbedded) break;
    }
    return at;
  }

  // The storage a value text reads: a local or by-value parameter is private to the
  // method; everything reached through a reference or a by-reference parameter is shared.
  int storage_of(int index) const {
    const INSTRUCTION& ins = code_[index];
    switch (ins.opcode) {
      case OP_VARIABLE:
        if (ins.method) {
          if (ins.descriptor.by_reference) return kShared;
          return static_cast<int>(code_.size()) + ins.operands[0];
        }
        return ins.operands.empty() ? kShared : ins.operands[0];
      case OP_MEMBER:
        if (is_reference(code_[ins.operands[0]].descriptor)) return kShared;
        return storage_of(ins.operands[0]);
      case OP_ARRAY_INDEX:
      case OP_THIS:
      case OP_CURRENT_EVENT: return kShared;
      default: return kNoStorage;
    }
  }

  void add_call(std::vector<EVENT>& events, int index) const {
    const INSTRUCTION& ins = code_[index];
    EVENT e(index, false, false, kNoStorage);
    CALL_EFFECT effect = effects_.effect_of(ins.method);
    if (effect == CALL_EFFECT::kComputes) return;  // nothing to put in order
    if (effect != CALL_EFFECT::kAnything) {
      if (has(effect, CALL_EFFECT::kReadsStorage)) {
        e.storage = kShared;
        events.push_back(e);
      }
      if (has(effect, CALL_EFFECT::kOutside)) {
        e.effect = true;
        e.storage = kOutsideStorage;
        events.push_back(e);
      }
      return;
    } else {
      e.effect = e.anything = true;
      for (size_t k = 0; k < ins.operands.size(); ++k) {
        bool by_address =
            (ins.opcode == OP_METHOD_CALL && k == 0) ||
            (k >= first_argument(ins) && k - first_argument(ins) < ins.method->params.size() &&
             ins.method->params[k - first_argument(ins)].type.by_reference);
        int s = by_address ? storage_of(ins.operands[k]) : kNoStorage;
        if (s >= 0) e.private_writes.push_back(s);
      }
    }
    events.push_back(e);
  }

  // The reads and effects of the statement's instructions, each with the instruction
  // whose text evaluates it.
  std::vector<EVENT> events_of(int first, int last) const {
    std::vector<EVENT> events;
    for (int i = first; i <= last; ++i) {
      const INSTRUCTION& ins = code_[i];
      bool value_read = ins.used && use_of(i) != USE::kAddress;
      // A null or index check written where the instruction stands may end the program:
      // what comes before it in the documented order must have run.
      if (checks_where_it_stands(i)) {
        EVENT check(i, true, false, kOutsideStorage);
        check.at_position = true;
        events.push_back(check);
      }
      switch (ins.opcode) {
        case OP_VARIABLE:
          // A struct is read by the member that names its field.
          if (value_read && !is_struct_value(ins.descriptor))
            events.push_back(EVENT(i, false, false, storage_of(i)));
          break;
        case OP_MEMBER:
        case OP_ARRAY_INDEX:
          if (value_read && !(is_struct_value(ins.descriptor) && use_of(i) == USE::kEmbedded))
            events.push_back(EVENT(i, false, false, storage_of(i)));
          break;
        case OP_CALL:
        case OP_METHOD_CALL:
        case OP_CONSTRUCT:
        case OP_NEW_OBJECT:
          if (ins.method) add_call(events, i);
          break;
        case OP_PRE_INCREMENT:
        case OP_PRE_DECREMENT:
        case OP_POST_INCREMENT:
        case OP_POST_DECREMENT:
          events.push_back(EVENT(i, true, false, storage_of(ins.operands[0])));
          break;
        case OP_ASSIGN: {
          const TYPE_REF& target = code_[ins.operands[0]].descriptor;
          // A reference or struct assignment may release a value, whose destructor may run.
          bool anything = ins.method || !is_scalar(declaration_key(target));
          events.push_back(EVENT(i, true, anything, storage_of(ins.operands[0])));
          if (value_read) events.push_back(EVENT(i, false, false, storage_of(ins.operands[0])));
          break;
        }
        case OP_SEND:
        case OP_POST:
        case OP_OUT_CALL: events.push_back(EVENT(i, true, true, kShared)); break;
        case OP_DIVIDE:
        case OP_REMAINDER:
          // A checked division may end the program: output must not overtake it.
          if (i < static_cast<int>(checked_.size()) && checked_[i])
            events.push_back(EVENT(i, true, false, kOutsideStorage));
          break;
        default: break;
      }
    }
    return events;
  }

  bool checks_where_it_stands(int index) const {
    const INSTRUCTION& ins = code_[index];
    switch (ins.opcode) {
      case OP_MEMBER:
        return is_reference(code_[ins.operands[0]].descriptor) &&
               code_[ins.operands[0]].opcode != OP_THIS;
      case OP_METHOD_CALL:
        return !ins.operands.empty() && is_reference(code_[ins.operands[0]].descriptor) &&
               code_[ins.operands[0]].opcode != OP_THIS;
      case OP_ARRAY_INDEX:
      case OP_STRING_INDEX:
      case OP_ARRAY_LENGTH:
      case OP_NEW_ARRAY: return true;
      default: return false;
    }
  }

  // Where the C evaluates an event, as 2 * instruction + phase: what an instruction's
  // lines or expression evaluate comes first (phase 0, in an order left to C and to the
  // writer), the effect of the instruction itself after it (phase 1).
  int evaluation_place(const EVENT& e) const {
    int i = e.instruction;
    if (e.at_position) return 2 * i;
    const INSTRUCTION& ins = code_[i];
    bool in_text = ins.used && (call_in_text(ins) || is_increment(ins.opcode));
    if (is_call(ins.opcode) || is_increment(ins.opcode)) {
      // Stored where it stands, it still runs after the arguments it evaluates there.
      int at = in_text ? evaluated_at(i) : i;
      return at == i ? 2 * i + 1 : 2 * at;
    }
    if (e.effect && ins.opcode != OP_DIVIDE && ins.opcode != OP_REMAINDER) return 2 * i + 1;
    return 2 * evaluated_at(i);
  }

  // Whether `index` is part of the operands of `root`: a division's check runs after its
  // own operands, in any order with the rest of its expression.
  bool within(int index, int root) const {
    if (index == root) return true;
    const INSTRUCTION& ins = code_[root];
    if (ins.opcode == OP_VARIABLE || ins.opcode == OP_GOTO || ins.opcode == OP_RELAX) return false;
    for (int op : ins.operands)
      if (op >= 0 && op < root && index <= op && within(index, op)) return true;
    return false;
  }

  bool is_division(const EVENT& e) const {
    OPCODE op = code_[e.instruction].opcode;
    return e.effect && (op == OP_DIVIDE || op == OP_REMAINDER);
  }

  static bool writes(const EVENT& e, int storage) {
    if (!e.effect) return false;
    if (e.anything) {
      if (storage == kShared) return true;
      if (std::find(e.private_writes.begin(), e.private_writes.end(), storage) !=
          e.private_writes.end())
        return true;
    }
    return e.storage == storage && storage != kNoStorage;
  }

  static bool conflict(const EVENT& a, const EVENT& b) {
    if (a.effect && b.effect) return a.anything || b.anything || a.storage == b.storage;
    if (a.effect) return writes(a, b.storage);
    if (b.effect) return writes(b, a.storage);
    return false;
  }

  // Whether the writing pass can store the value of the event's instruction.
  bool storable(const EVENT& e) const {
    if (e.at_position) return false;
    const INSTRUCTION& ins = code_[e.instruction];
    if (!ins.used || stored_[e.instruction] || use_of(e.instruction) == USE::kAddress) return false;
    // A reference is stored with a count of its own, given back after the statement; a
    // struct would need its copy constructor run out of turn.
    if (!is_scalar(ins.descriptor) && !is_reference(ins.descriptor)) return false;
    if (is_call(ins.opcode)) return call_in_text(ins);
    return true;
  }

  void check_statement(int first, int last) {
    std::vector<EVENT> events = events_of(first, last);
    if (events.size() < 2) return;
    for (bool changed = true; changed;) {
      changed = false;
      for (size_t a = 0; a < events.size(); ++a) {
        for (size_t b = a + 1; b < events.size(); ++b) {
          const EVENT& early = events[a];
          const EVENT& late = events[b];
          if (early.order >= late.order || !conflict(early, late)) continue;
          if (is_division(late) && within(early.instruction, late.instruction)) continue;
          if (evaluation_place(early) < evaluation_place(late)) continue;
          if (storable(early)) {
            stored_[early.instruction] = true;
            changed = true;
          }
        }
      }
    }
  }

  const CODE& code_;
  EFFECT_ANALYSIS& effects_;
  const std::vector<bool>& checked_;
  std::vector<int> reader_;
  std::vector<bool> stored_;
};

// What the runtime module's functions do: arithmetic computes from its arguments, input,
// output, the clocks and the random numbers change only their own state.
CALL_EFFECT runtime_effect(const METHOD* method) {
  if (!method->module || method->kind != METHOD_FUNCTION) return CALL_EFFECT::kAnything;
  const std::string& path = method->module->source_path;
  const std::string file = "kesl_runtime.kesl";
  bool runtime_module = path.size() >= file.size() &&
                        path.compare(path.size() - file.size(), file.size(), file) == 0 &&
                        (path.size() == file.size() || path[path.size() - file.size() - 1] == '/' ||
                         path[path.size() - file.size() - 1] == '\\');
  if (!runtime_module) return CALL_EFFECT::kAnything;
  const std::string& name = name_text(method->name);
  if (name == "sqrt" || name == "min" || name == "max" || name == "abs")
    return CALL_EFFECT::kComputes;
  if (name == "print" || name == "println" || name == "read_int" || name == "read_line" ||
      name == "random" || name == "time_ms" || name == "time_precise")
    return CALL_EFFECT::kOutside;
  return CALL_EFFECT::kAnything;
}

}  // namespace

CALL_EFFECT EFFECT_ANALYSIS::effect_of(const METHOD* method) {
  if (!method) return CALL_EFFECT::kAnything;
  // Only the questions of the caller are recorded, not those this answer asks in turn.
  std::set<const METHOD*>* recording = asked;
  if (recording) recording->insert(method);
  if (auto it = known_.find(method); it != known_.end()) return it->second;
  if (CALL_EFFECT effect{}; known_elsewhere && known_elsewhere(method, &effect)) {
    known_[method] = effect;
    return effect;
  }
  if (running_.count(method)) {  // recursion: what the rest of the body does
    assumed_.insert(method);
    return CALL_EFFECT::kComputes;
  }
  asked = nullptr;
  running_.insert(method);
  std::set<const METHOD*> outer_assumed;
  outer_assumed.swap(assumed_);
  CALL_EFFECT effect = CALL_EFFECT::kAnything;
  if (method->flags & MOD_EXTERN) {
    effect = runtime_effect(method);
  } else if (method->kind == METHOD_FUNCTION || method->kind == METHOD_MEMBER ||
             method->kind == METHOD_OPERATOR) {
    effect = effect_of_code(method->code, false);
  } else if (method->kind == METHOD_CONSTRUCTOR) {
    // A constructor may fill the fields of the object it builds, which nothing else can
    // see yet; its field initialisers run too.
    effect = effect_of_code(method->code, true);
    for (const FIELD& field : method->owner_type()->fields)
      effect = effect | effect_of_code(field.code, true);
  }
  // A by-value struct argument that runs a copy constructor or destructor runs code of
  // the program's; a reference argument's count is given back while its caller still
  // holds the value.
  for (const PARAM& p : method->params) {
    const TYPE* t = p.type.type();
    if (is_struct_value(p.type) && t && (t->copy_constructor || t->destructor))
      effect = CALL_EFFECT::kAnything;
  }
  running_.erase(method);
  assumed_.erase(method);
  if (assumed_.empty()) known_[method] = effect;  // else it rests on a caller's assumption
  assumed_.insert(outer_assumed.begin(), outer_assumed.end());
  asked = recording;
  return effect;
}

// Code that stores nothing but its own scalar locals and calls only methods without
// effects; it computes from its arguments alone unless it also reads storage.
CALL_EFFECT EFFECT_ANALYSIS::effect_of_code(const CODE& code, bool constructing) {
  CALL_EFFECT effect = CALL_EFFECT::kComputes;
  // A member or element read checks for null and the index: it may fail.
  auto reads_storage = [&] { effect = effect | CALL_EFFECT::kReadsAndOutside; };
  auto may_fail = [&] { effect = effect | CALL_EFFECT::kOutside; };
  for (const INSTRUCTION& ins : code) {
    switch (ins.opcode) {
      case OP_BLOCK_OPEN:
      case OP_BLOCK_CLOSE:
      case OP_LABEL:
      case OP_GOTO:
      case OP_LITERAL:
      case OP_IF:
      case OP_ELSE:
      case OP_COND_BEGIN:
      case OP_COND_ELSE:
      case OP_COND_END:
      case OP_SIZE_OF:
      case OP_RETURN: break;
      case OP_VARIABLE:
        if (ins.descriptor.by_reference) effect = effect | CALL_EFFECT::kReadsStorage;
        break;
      case OP_THIS:
      case OP_CURRENT_EVENT: effect = effect | CALL_EFFECT::kReadsStorage; break;
      case OP_MEMBER:
        // A field of `this` needs no check: the call was made on an object.
        if (code[ins.operands[0]].opcode == OP_THIS)
          effect = effect | CALL_EFFECT::kReadsStorage;
        else
          reads_storage();
        break;
      case OP_ARRAY_INDEX: reads_storage(); break;
      case OP_ARRAY_LENGTH:  // lengths and strings never change, but the checks may fail
      case OP_STRING_INDEX:
      case OP_DIVIDE:
      case OP_REMAINDER: may_fail(); break;
      case OP_LOCAL:
        if (!is_scalar(ins.descriptor) || ins.method) return CALL_EFFECT::kAnything;
        break;
      case OP_PRE_INCREMENT:
      case OP_PRE_DECREMENT:
      case OP_POST_INCREMENT:
      case OP_POST_DECREMENT:
      case OP_ASSIGN: {
        const INSTRUCTION& target = code[ins.operands[0]];
        bool own_local = target.opcode == OP_VARIABLE && !target.method;
        bool own_field = constructing && target.opcode == OP_MEMBER &&
                         code[target.operands[0]].opcode == OP_THIS;
        if (!(own_local || own_field) || !is_scalar(target.descriptor) || ins.method)
          return CALL_EFFECT::kAnything;
        break;
      }
      case OP_CALL:
      case OP_METHOD_CALL:
      case OP_CONSTRUCT: {
        effect = effect | effect_of(ins.method);
        if (effect == CALL_EFFECT::kAnything) return effect;
        break;
      }
      default:
        if (!is_operator(ins.opcode)) return CALL_EFFECT::kAnything;
    }
    // A value that needs a count or a destructor gives it back at its statement's end.
    if (ins.used && needs_release(ins.descriptor) && ins.opcode != OP_VARIABLE &&
        ins.opcode != OP_THIS && ins.opcode != OP_MEMBER && ins.opcode != OP_ARRAY_INDEX &&
        ins.opcode != OP_COND_BEGIN && ins.opcode != OP_COND_ELSE && ins.opcode != OP_COND_END)
      return CALL_EFFECT::kAnything;
  }
  return effect;
}

std::vector<bool> values_stored_in_order(const CODE& code, EFFECT_ANALYSIS& effects,
                                         const std::vector<bool>& checked_divisions) {
  return ORDER_CHECK(code, effects, checked_divisions).run();
}
