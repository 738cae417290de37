// The preparation pass over one instruction list. It runs for every list of a file
// before anything of the file's functions is written, so all structure declarations and
// prototypes the code needs stand together after the include line. A list may be
// prepared again before it is written (module_writer.h): the pass depends only on the
// list, the settings and the file's counters, never on what the file declared so far.
#include "backend/prepare_code.h"

#include "backend/backend_state.h"
#include "backend/borrowing_entry.h"
#include "backend/counted_receiver.h"
#include "backend/division_check.h"
#include "backend/evaluation_order.h"
#include "backend/held_storage.h"
#include "backend/c_literals.h"
#include "backend/c_naming.h"
#include "backend/value_helpers.h"
#include "backend/wide_literal.h"
#include "semantic/compiler_context.h"

namespace {

// The category is not compared because allocate sets it to REF_TYPE on every type it looks up or
// stores.
bool same_temporary_type(const TYPE_REF& a, const TYPE_REF& b) {
  return a.rank == b.rank && a.target == b.target && a.by_reference == b.by_reference;
}

// A conditional of such a type owns its value: a branch value is either handed over
// (an owned temporary) or copied with a count of its own, so nothing the conditional
// yields is freed before its user takes it.
bool needs_ownership(const TYPE_REF& type) {
  if (!type.type()) return false;
  // The bare null type refers to no object and so has nothing to count; an array of it does.
  if (is_reference(type)) return type.type()->kind != TYPE_NULL || type.rank > 0;
  return is_struct_value(type) && type.type()->destructor;
}

bool is_lvalue(const INSTRUCTION& ins) {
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
    case OP_LITERAL:
      return is_reference(ins.descriptor);  // a string literal lives in its temporary
    case OP_CALL:
    case OP_METHOD_CALL: return is_reference(ins.descriptor) || is_struct_value(ins.descriptor);
    case OP_BLOCK_OPEN:
    case OP_BLOCK_CLOSE:
    case OP_LABEL:
    case OP_GOTO:
    case OP_RELAX:
    case OP_LOCAL:
    case OP_RELAX_LOCAL:
    case OP_OUT_CALL:
    case OP_PRE_INCREMENT:
    case OP_PRE_DECREMENT:
    case OP_POST_INCREMENT:
    case OP_POST_DECREMENT:
    case OP_ARRAY_LENGTH:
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
    case OP_SIZE_OF:
    case OP_RETURN:
    case OP_SEND:
    case OP_POST:
    case OP_SUBSCRIBE_QUEUED:
    case OP_SUBSCRIBE:
    case OP_UNSUBSCRIBE: return false;
  }
  return false;  // no opcode of the list
}

std::string literal_text(const INSTRUCTION& ins, bool text_as_units) {
  const std::string& written = name_text(ins.name);
  switch (ins.descriptor.type() ? ins.descriptor.type()->kind : TYPE_KIND{}) {
    case TYPE_NULL: return "";
    case TYPE_BOOL: return written == "true" ? "1" : "0";
    case TYPE_CHAR: {
      std::string wide = c_wide_literal(written).text;
      return text_as_units ? unit_text(wide.substr(1)) : wide;
    }
    case TYPE_INTEGER: return integer_literal_c_text(written);
    default: return written;
  }
}

class PREPARER {
 public:
  PREPARER(C_GENERATOR& g, FUNCTION_STATE& s) : g(g), s(s) {}
  void run();

 private:
  void prepare(int index);
  void count_readers(int index);
  void move_releases(int index);
  int allocate(int index, TYPE_REF type, bool owned);
  void call_arguments(int index, const METHOD* callee, size_t first_operand);
  void struct_functions(const TYPE_REF& type, bool constructor, bool copy);
  void prepare_local(int index);
  void prepare_assign(int index);
  void limit_nesting(int index);
  std::string relax_local_text(const INSTRUCTION& ins);
  bool has_result() const;  // a function whose callers take a value
  bool falls_off_with_result(int close) const;
  int innermost() const { return open.empty() ? -1 : open.back(); }
  const INSTRUCTION& at(int index) const { return (*s.code)[index]; }
  TYPE_REF int_type() const { return type_ref_of(g.compiler.builtin[BUILTIN_INT]); }

  C_GENERATOR& g;
  FUNCTION_STATE& s;
  std::vector<int> open;           // open block indices
  std::vector<int> saved_offsets;  // relax-stack offsets at each open block
  // Bytes of the relax stack taken so far by the relax locals of the blocks still open.
  int relax_offset = 0;
  std::vector<int> statement_temporaries;  // allocated since the last statement root
};

void PREPARER::run() {
  // Sized once up front, so references into `texts` stay valid during the walk.
  s.texts.assign(s.code->size(), INSTRUCTION_TEXT{});
  for (int i = 0; i < static_cast<int>(s.code->size()); ++i) {
    count_readers(i);
    prepare(i);
    // Until its root is reached, a statement's temporaries stay out of the pool, so two parts of
    // one expression cannot share one.
    if (!at(i).used) {
      // A statement root: its temporaries serve later statements again.
      for (int n : statement_temporaries) s.free_pool.push_back(TEMPORARY{n, s.temporary_types[n]});
      statement_temporaries.clear();
    }
  }
}

void PREPARER::count_readers(int index) {
  const INSTRUCTION& ins = at(index);
  // A parameter variable's operand is the parameter's position, a jump's its target.
  if (ins.opcode == OP_VARIABLE || ins.opcode == OP_GOTO || ins.opcode == OP_RELAX) return;
  // Operands at or after the instruction itself are not values computed before it and are skipped.
  // An instruction that names the same operand twice counts as two readers.
  for (int op : ins.operands)
    if (op >= 0 && op < index) ++s.texts[op].readers;
}

void PREPARER::move_releases(int index) {
  const INSTRUCTION& ins = at(index);
  if (ins.opcode == OP_VARIABLE || ins.opcode == OP_GOTO || ins.opcode == OP_RELAX) return;
  auto& own = s.texts[index].releases;
  for (size_t k = ins.operands.size(); k-- > 0;) {
    int op = ins.operands[k];
    if (op < 0 || op >= index) continue;
    auto& from = s.texts[op].releases;
    bool branch_value = k == 1 && (ins.opcode == OP_COND_ELSE || ins.opcode == OP_COND_END);
    auto& to = branch_value ? s.branch_releases[index] : own;
    // Taken over whole when nothing is there yet: along a long chain the list passes from
    // operator to operator without being copied at each.
    if (to.empty()) {
      to.swap(from);
    } else {
      to.insert(to.end(), from.begin(), from.end());
      from.clear();
    }
  }
}

void PREPARER::limit_nesting(int index) {
  const INSTRUCTION& ins = at(index);
  INSTRUCTION_TEXT& it = s.texts[index];
  for (int operand : ins.operands) it.nesting = std::max(it.nesting, s.texts[operand].nesting + 1);
  if (it.nesting < MAX_C_NESTING || !ins.used || is_reference(ins.descriptor) ||
      is_struct_value(ins.descriptor))
    return;
  it.nesting_temporary = allocate(index, declaration_key(ins.descriptor), false);
  it.nesting = 0;
}

// Takes the first free temporary of the same type, or else a new number declared at the start of
// the innermost open block. Either way the number is appended to the instruction's temporaries and
// releases; `owned` says whether there is a count to give back.
int PREPARER::allocate(int index, TYPE_REF type, bool owned) {
  type.category = REF_TYPE;
  int number = -1;
  for (auto it = s.free_pool.begin(); it != s.free_pool.end(); ++it) {
    if (same_temporary_type(it->type, type)) {
      number = it->number;
      s.free_pool.erase(it);
      break;
    }
  }
  if (number < 0) {
    number = g.emit.next_temporary++;
    s.temporary_types[number] = type;
    auto& list = open.empty() ? s.outer_temporaries : s.blocks[open.back()].temporaries;
    list.push_back(TEMPORARY{number, type});
    g.declare_type(type);
  }
  statement_temporaries.push_back(number);
  s.texts[index].temporaries.push_back(number);
  s.texts[index].releases.push_back(RELEASE{number, owned});
  return number;
}

// Prototypes of the functions that struct values of `type` are built and copied with.
void PREPARER::struct_functions(const TYPE_REF& type, bool constructor, bool copy) {
  if (!is_struct_value(type)) return;
  g.declare_type(type);
  if (constructor) g.declare_function(type.type()->default_constructor);
  if (copy) g.declare_function(type.type()->copy_constructor);
}

// One slot per parameter: an argument temporary for a by-value parameter, for a
// by-reference parameter one only when the operand has no address.
void PREPARER::call_arguments(int index, const METHOD* callee, size_t first_operand) {
  // Each parameter adds exactly one entry, a number or -1, so entry k belongs to parameter k and
  // anything allocated afterwards starts at the parameter count.
  const INSTRUCTION& ins = at(index);
  for (size_t k = 0; k < callee->params.size(); ++k) {
    const PARAM& param = callee->params[k];
    size_t op = first_operand + k;
    bool has_operand = op < ins.operands.size();
    if (param.type.by_reference) {
      if (has_operand && !is_lvalue(at(ins.operands[op])))
        allocate(index, declaration_key(param.type), false);
      else
        s.texts[index].temporaries.push_back(-1);
    } else {
      struct_functions(param.type, false, true);
      allocate(index, param.type, false);
    }
  }
}

std::string PREPARER::relax_local_text(const INSTRUCTION& ins) {
  std::string stack = this_prefix(s.owner) + "__kesl_stack";
  if (s.subauto >= 0) stack += "_" + std::to_string(s.subauto);
  std::string text = "(*(" + c_type_text(ins.descriptor) + "*)(" + stack + "+" +
                     std::to_string(relax_offset) + "))";
  // The next relax local follows directly. From offset 0, values of sizes 4 and 8 lie at stack+0
  // and stack+4 and leave the offset at 12.
  relax_offset += value_size(ins.descriptor);
  return text;
}

void PREPARER::prepare_local(int index) {
  const INSTRUCTION& ins = at(index);
  if (!open.empty()) s.blocks[open.back()].locals.push_back(index);
  g.declare_type(ins.descriptor);
  if (is_struct_value(ins.descriptor)) {
    // A declaration with a method calls that constructor with its operands. Without one, no
    // operand means default construction and an operand means a copy.
    if (ins.method) {
      g.declare_function(ins.method);
      call_arguments(index, ins.method, 0);
    } else {
      struct_functions(ins.descriptor, ins.operands.empty(), !ins.operands.empty());
    }
  }
  s.texts[index].text =
      ins.opcode == OP_RELAX_LOCAL ? relax_local_text(ins) : c_identifier(ins.name);
}

void PREPARER::prepare_assign(int index) {
  const INSTRUCTION& ins = at(index);
  TYPE_REF target = declaration_key(at(ins.operands[0]).descriptor);
  bool null_right = is_null_literal(at(ins.operands[1]));
  g.declare_type(target);
  if (const METHOD* op = struct_assignment(target, ins.method)) {
    g.declare_function(op);
    call_arguments(index, op, 1);
  } else {
    // Keeps position 0 filled when there is no operator to call. A reference assignment then holds
    // -1, the target's address and the staged value; an unused int assignment holds only -1.
    s.texts[index].temporaries.push_back(-1);
  }
  // A null right side needs neither temporary, as there is no new value to stage.
  bool reference = is_reference(target);
  if ((ins.used || reference) && !null_right)
    allocate(index, type_ref_of(target.type(), target.rank, true), false);
  // The right side is staged first: it may live in the block the old value releases.
  if (reference && !null_right) allocate(index, target, false);
}

bool PREPARER::has_result() const {
  const METHOD* m = s.method;
  if (!m || m->kind == METHOD_CONSTRUCTOR || m->kind == METHOD_DESTRUCTOR || m->kind == METHOD_AUTO)
    return false;
  const TYPE* result = m->result.type();
  return result && !(result->kind == TYPE_VOID && m->result.rank == 0);
}

// The outer block close of a function with a result, unless a return stands right
// before it.
bool PREPARER::falls_off_with_result(int close) const {
  return has_result() && (close == 0 || at(close - 1).opcode != OP_RETURN);
}

void PREPARER::prepare(int index) {
  const INSTRUCTION& ins = at(index);
  INSTRUCTION_TEXT& it = s.texts[index];
  move_releases(index);
  it.block = innermost();
  switch (ins.opcode) {
    case OP_BLOCK_OPEN:
      it.block = static_cast<int>(s.blocks.size());
      s.blocks.emplace_back();
      open.push_back(it.block);
      saved_offsets.push_back(relax_offset);
      break;
    case OP_BLOCK_CLOSE: {
      if (open.empty()) break;
      if (open.size() == 1 && falls_off_with_result(index)) {
        struct_functions(s.method->result, true, false);
        allocate(index, s.method->result, false);
      }
      int closed = open.back();
      open.pop_back();
      // The block's temporaries leave the pool in one pass over it: a scan per temporary
      // would cost the pool's size for each (one call with N arguments holds N).
      // The block's numbers lie between its first and its last (numbering is file-wide, so
      // a table over every number would cost the file's size at each close).
      const std::vector<TEMPORARY>& closing = s.blocks[closed].temporaries;
      if (!closing.empty()) {
        int first = closing.front().number;
        int last = closing.back().number;
        std::vector<bool> in_block(static_cast<size_t>(last - first + 1), false);
        for (const TEMPORARY& t : closing) in_block[t.number - first] = true;
        std::erase_if(s.free_pool, [&](const TEMPORARY& f) {
          return f.number >= first && f.number <= last && in_block[f.number - first];
        });
      }
      relax_offset = saved_offsets.back();
      saved_offsets.pop_back();
      break;
    }
    case OP_LABEL:
      if (ins.used) it.text = "__kesl_label_" + std::to_string(g.emit.next_label++);
      break;
    case OP_LOCAL:
    case OP_RELAX_LOCAL: prepare_local(index); break;
    case OP_CALL:
    case OP_METHOD_CALL:
    case OP_CONSTRUCT: {
      g.declare_function(ins.method);
      it.borrowing_call = calls_borrowing_entry(g, *s.code, index);
      if (it.borrowing_call) declare_borrowing_entry(g, ins.method);
      call_arguments(index, ins.method, ins.opcode == OP_METHOD_CALL ? 1 : 0);
      if (ins.opcode == OP_CONSTRUCT) {
        TYPE_REF built = type_ref_of(ins.method->owner_type());
        struct_functions(built, false, false);
        it.text = temporary_name(allocate(index, built, true));
      } else if (is_reference(ins.method->result) || is_struct_value(ins.method->result)) {
        it.text = temporary_name(allocate(index, ins.method->result, true));
        it.result_stored = true;
      }
      if (counts_receiver(g, *s.code, index))
        it.counted_receiver =
            allocate(index, declaration_key(at(ins.operands[0]).descriptor), true);
      break;
    }
    case OP_MEMBER: {
      const TYPE_REF& object = at(ins.operands[0]).descriptor;
      g.declare_type(object);
      it.holds_object = s.held[index];
      if (is_reference(object)) allocate(index, declaration_key(object), it.holds_object);
      break;
    }
    case OP_NEW_ARRAY: {
      allocate(index, int_type(), false);
      it.text = temporary_name(allocate(index, declaration_key(ins.descriptor), true));
      TYPE_REF element = type_ref_of(ins.descriptor.type(), ins.descriptor.rank - 1);
      g.declare_type(ins.descriptor);
      g.declare_type(element);
      struct_functions(element, true, false);
      break;
    }
    case OP_NEW_OBJECT:
      call_arguments(index, ins.method, 0);
      it.text = temporary_name(allocate(index, declaration_key(ins.descriptor), true));
      g.declare_type(ins.descriptor);
      g.declare_function(ins.method);
      break;
    case OP_ARRAY_LENGTH:
      allocate(index, declaration_key(at(ins.operands[0]).descriptor), false);
      break;
    case OP_ARRAY_INDEX:
    case OP_STRING_INDEX:
      it.holds_object = s.held[index];
      allocate(index, declaration_key(at(ins.operands[0]).descriptor), it.holds_object);
      allocate(index, int_type(), false);
      break;
    case OP_ASSIGN: prepare_assign(index); break;
    case OP_LITERAL:
      it.text = literal_text(ins, g.target.text_as_units);
      if (is_reference(ins.descriptor) && !is_null_literal(ins))
        it.text = temporary_name(allocate(index, declaration_key(ins.descriptor), true));
      break;
    case OP_IF: {
      bool has_releases = !it.releases.empty();
      if (has_releases) {
        it.condition_stored = true;
        allocate(index, type_ref_of(g.compiler.builtin[BUILTIN_BOOL]), false);
      }
      break;
    }
    case OP_COND_BEGIN: {
      TYPE_REF result = declaration_key(ins.descriptor);
      g.declare_type(result);
      if (is_struct_value(result)) struct_functions(result, true, true);
      it.owning = needs_ownership(result);
      it.text = temporary_name(allocate(index, result, it.owning));
      break;
    }
    case OP_COND_ELSE:
    case OP_COND_END: {
      // Both carry the conditional's temporary as their text.
      int begin = ins.operands[0];
      if (ins.opcode == OP_COND_END) begin = at(begin).operands[0];
      it.text = s.texts[begin].text;
      break;
    }
    case OP_SIZE_OF: {
      int size = is_reference(ins.descriptor) ? 8 : ins.descriptor.type()->size;
      it.text = std::to_string(size);
      break;
    }
    case OP_RETURN:
      if (ins.operands.empty() && has_result()) {
        // `return;` gives the result type's default, as falling off the end does.
        struct_functions(s.method->result, true, false);
        allocate(index, s.method->result, false);
      } else if (!ins.operands.empty()) {
        TYPE_REF result = declaration_key(ins.descriptor);
        bool is_void = result.type() && result.type()->kind == TYPE_VOID && result.rank == 0;
        struct_functions(result, false, true);
        // Every returned value is stored before the locals it may read are released.
        if (!is_void) allocate(index, result, false);
      }
      break;
    case OP_SEND:
    case OP_POST:
    case OP_SUBSCRIBE:
    case OP_SUBSCRIBE_QUEUED: g.declare_function(ins.method); break;
    case OP_CURRENT_EVENT:
      g.declare_type(ins.descriptor);
      it.text = "(*(" + c_type_text(declaration_key(ins.descriptor)) + "*)&__kesl_cur_event)";
      break;
    case OP_THIS: it.text = "(*__kesl_this)"; break;
    case OP_VARIABLE:
      if (ins.method) {
        const PARAM& p = ins.method->params[ins.operands[0]];
        std::string name = c_identifier(p.name);
        it.text = p.type.by_reference ? "(*" + name + ")" : name;
      } else {
        it.text = s.texts[ins.operands[0]].text;
      }
      break;
    // Nothing to declare or allocate: the writer builds these from their operands' texts.
    case OP_GOTO:
    case OP_RELAX:
    case OP_OUT_CALL:
    case OP_PRE_INCREMENT:
    case OP_PRE_DECREMENT:
    case OP_POST_INCREMENT:
    case OP_POST_DECREMENT: break;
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
    case OP_GREATER_EQUAL: limit_nesting(index); break;
    case OP_CAST:
    case OP_ELSE:
    case OP_ON_EVENT:
    case OP_UNSUBSCRIBE: break;
  }
  if (index < static_cast<int>(s.stored_in_order.size()) && s.stored_in_order[index] && ins.used) {
    it.stored_value =
        allocate(index, declaration_key(ins.descriptor), is_reference(ins.descriptor));
    if (ins.opcode == OP_VARIABLE) {
      it.stored_from = it.text;
      it.text = temporary_name(it.stored_value);
    }
  }
}

}  // namespace

bool is_null_literal(const INSTRUCTION& ins) {
  return ins.opcode == OP_LITERAL && ins.descriptor.type() &&
         ins.descriptor.type()->kind == TYPE_NULL;
}

void analyse_code(C_GENERATOR& generator, FUNCTION_STATE& state) {
  std::vector<bool> checked(state.code->size(), false);
  for (size_t i = 0; i < checked.size(); ++i) {
    OPCODE op = (*state.code)[i].opcode;
    if (op == OP_DIVIDE || op == OP_REMAINDER)
      checked[i] = division_check_macro(generator, *state.code, static_cast<int>(i)) != nullptr;
  }
  state.stored_in_order = values_stored_in_order(*state.code, *generator.effects, checked);
  state.held = held_storage(*state.code, generator.releases);
  if (generator.target.fast_code && generator.releases)
    state.borrowed = borrowed_locals(*state.code, *generator.releases);
}

void prepare_analysed_code(C_GENERATOR& generator, FUNCTION_STATE& state) {
  PREPARER(generator, state).run();
}

void prepare_code(C_GENERATOR& generator, FUNCTION_STATE& state) {
  analyse_code(generator, state);
  prepare_analysed_code(generator, state);
}
