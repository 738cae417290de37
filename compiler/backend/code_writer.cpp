// The writing pass: one C statement sequence per instruction, reading only what the
// preparation pass stored.
#include "backend/code_writer.h"

#include <algorithm>

#include "backend/borrowing_entry.h"
#include "backend/c_literals.h"
#include "backend/c_naming.h"
#include "backend/division_check.h"
#include "backend/emit_automata.h"
#include "backend/emit_events.h"
#include "backend/prepare_code.h"
#include "backend/wide_literal.h"
#include "semantic/compiler_context.h"

namespace {

const char* binary_operator(OPCODE opcode) {
  switch (opcode) {
    case OP_ADD: return " + ";
    case OP_SUBTRACT: return " - ";
    case OP_MULTIPLY: return " * ";
    case OP_DIVIDE: return " / ";
    case OP_REMAINDER: return " % ";
    case OP_OR: return " || ";
    case OP_AND: return " && ";
    case OP_LESS: return " < ";
    case OP_LESS_EQUAL: return " <= ";
    case OP_GREATER: return " > ";
    case OP_GREATER_EQUAL: return " >= ";
    case OP_EQUAL: return " == ";
    case OP_NOT_EQUAL: return " != ";
    default: return nullptr;
  }
}

std::string parameter_text(const METHOD* method, size_t position) {
  NAME_ID name = method->params[position].name;
  if (name == EMPTY_NAME || name == NO_NAME) return "__kesl_dummy_arg_" + std::to_string(position);
  return c_identifier(name);
}

}  // namespace

void declare_temporaries(C_GENERATOR& g, const std::vector<TEMPORARY>& temporaries) {
  for (const TEMPORARY& t : temporaries)
    g.line(c_type_text(t.type) + " " + temporary_name(t.number) + ";");
}

void write_releases(C_GENERATOR& g, const FUNCTION_STATE& s, const std::vector<RELEASE>& releases) {
  for (auto r = releases.rbegin(); r != releases.rend(); ++r)
    if (r->owned)
      release_value(g, s.temporary_types.at(r->temporary), temporary_name(r->temporary));
}

void write_code(C_GENERATOR& generator, const FUNCTION_STATE& state) {
  CODE_WRITER(generator, state).write_all();
}

void CODE_WRITER::write_all() {
  // An instruction without a line of its own (the releases at a block's end) belongs to
  // the statement before it, or to the construct being written when none came yet.
  int line = g.line_directives ? g.line_directives->source_line() : 0;
  for (int i = 0; i < static_cast<int>(s.code->size()); ++i) {
    if (at(i).line > 0) line = at(i).line;
    SOURCE_LINE_SCOPE at_instruction(g.line_directives, line);
    write(i);
    if (s.texts[i].stored_value >= 0) store_value(i);
    const INSTRUCTION& ins = at(i);
    bool released_already =
        ins.opcode == OP_RETURN || (ins.opcode == OP_IF && s.texts[i].condition_stored);
    if (!ins.used && !released_already) write_releases(g, s, s.texts[i].releases);
  }
}

// A reference keeps a count of its own until the statement ends: what it was read from
// may let go of it before its reader runs.
void CODE_WRITER::store_value(int index) {
  const INSTRUCTION_TEXT& it = s.texts[index];
  TYPE_REF type = declaration_key(at(index).descriptor);
  std::string stored = temporary_name(it.stored_value);
  copy_value(g, type, stored, at(index).opcode == OP_VARIABLE ? it.stored_from : it.text);
  it.text = stored;
  it.handed_on = false;
}

std::string CODE_WRITER::take_operand(int index, int position) const {
  const INSTRUCTION_TEXT& operand = s.texts[at(index).operands[position]];
  if (!operand.handed_on || operand.readers != 1) return operand.text;
  operand.handed_on = false;
  std::string taken = std::move(operand.text);
  operand.text.clear();
  return taken;
}

void CODE_WRITER::hand_on(int index, std::string text) const {
  s.texts[index].text = std::move(text);
  s.texts[index].handed_on = true;
}

std::vector<ARGUMENT> CODE_WRITER::arguments(int index, size_t first_operand) const {
  const INSTRUCTION& ins = at(index);
  std::vector<ARGUMENT> list;
  for (size_t k = 0; first_operand + k < ins.operands.size(); ++k) {
    int op = ins.operands[first_operand + k];
    int temporary = k < s.texts[index].temporaries.size() ? s.texts[index].temporaries[k] : -1;
    list.push_back(
        ARGUMENT{take_operand(index, int(first_operand + k)), at(op).descriptor, temporary});
  }
  return list;
}

// C computes with the small integer types and char promoted to int; kesl arithmetic has
// the operands' type, so the result is converted back, which wraps it.
std::string CODE_WRITER::wrapped(int index, std::string expression) const {
  const TYPE* t = at(index).descriptor.type();
  const auto& builtin = g.compiler.builtin;
  if (at(index).descriptor.rank != 0 ||
      (t != builtin[BUILTIN_SBYTE] && t != builtin[BUILTIN_BYTE] && t != builtin[BUILTIN_SHORT] &&
       t != builtin[BUILTIN_USHORT] && t != builtin[BUILTIN_CHAR]))
    return expression;
  return "(" + c_type_text(declaration_key(at(index).descriptor)) + ")(" + expression + ")";
}

void CODE_WRITER::write_expression(int index, const std::string& expression) {
  if (at(index).used) return;
  g.line(expression + ";");
}

void CODE_WRITER::write(int i) {
  const INSTRUCTION& ins = at(i);
  // Used expressions hand their text to their user; only their side lines are written.
  auto value = [&](const std::string& e) {
    int temporary = s.texts[i].nesting_temporary;
    if (temporary >= 0) {
      g.line(temporary_name(temporary) + " = " + e + ";");
      hand_on(i, temporary_name(temporary));
    } else if (ins.used) {
      hand_on(i, "(" + e + ")");
    } else {
      g.line(e + ";");
    }
  };
  auto step = [&](std::string e) {
    if (ins.used)
      hand_on(i, std::move(e));
    else
      g.line(e + ";");
  };
  switch (ins.opcode) {
    case OP_BLOCK_OPEN: write_block_open(i); break;
    case OP_BLOCK_CLOSE: write_block_close(i); break;
    case OP_LABEL:
      if (ins.used) g.column0(text(i) + ": ;");
      break;
    case OP_GOTO:
      release_declarations(ins.second);
      g.line("goto " + operand_text(i, 0) + ";");
      break;
    case OP_RELAX: write_relax(i); break;
    case OP_LOCAL:
    case OP_RELAX_LOCAL: write_local(i); break;
    case OP_CALL:
    case OP_METHOD_CALL:
    case OP_CONSTRUCT: write_call(i); break;
    case OP_OUT_CALL: write_out_call(g, s, i); break;
    case OP_MEMBER: write_member(i); break;
    // Increments bind tighter than every operator text they are placed in, so they
    // need no parentheses.
    case OP_PRE_INCREMENT: step("++" + take_operand(i, 0)); break;
    case OP_PRE_DECREMENT: step("--" + take_operand(i, 0)); break;
    case OP_POST_INCREMENT: step(take_operand(i, 0) + "++"); break;
    case OP_POST_DECREMENT: step(take_operand(i, 0) + "--"); break;
    case OP_NEW_ARRAY: write_new_array(i); break;
    case OP_NEW_OBJECT: write_new_object(i); break;
    case OP_ARRAY_LENGTH: {
      std::string t = temporary_name(s.texts[i].temporaries[0]);
      g.line(t + " = " + operand_text(i, 0) + ";");
      g.line("__KESL_ASSERT_NULL_PTR(" + t + ");");
      s.texts[i].text = "__KESL_ARRAY_LENGTH(" + t + ")";
      write_expression(i, text(i));
      break;
    }
    case OP_ARRAY_INDEX:
    case OP_STRING_INDEX: {
      std::string a = temporary_name(s.texts[i].temporaries[0]);
      std::string n = temporary_name(s.texts[i].temporaries[1]);
      g.line(a + " = " + operand_text(i, 0) + ";");
      if (s.texts[i].holds_object) g.line("__KESL_INC_REF(" + a + ");");
      g.line(n + " = " + operand_text(i, 1) + ";");
      if (ins.opcode == OP_ARRAY_INDEX) {
        g.line("__KESL_ASSERT_ARRAY_INDEX(" + a + ", " + n + ");");
        s.texts[i].text = a + ".ptr[" + n + "]";
      } else {
        g.line("__KESL_ASSERT_STRING_INDEX(" + a + ", " + n + ");");
        s.texts[i].text = "((__kesl_char *)(" + a + ".ref+3))[" + n + "]";
      }
      write_expression(i, text(i));
      break;
    }
    case OP_ASSIGN: write_assign(i); break;
    case OP_ADD:
    case OP_SUBTRACT:
    case OP_MULTIPLY:
      value(wrapped(i, take_operand(i, 0) + binary_operator(ins.opcode) + take_operand(i, 1)));
      break;
    case OP_OR:
    case OP_AND:
    case OP_LESS:
    case OP_LESS_EQUAL:
    case OP_GREATER:
    case OP_GREATER_EQUAL:
      value(take_operand(i, 0) + binary_operator(ins.opcode) + take_operand(i, 1));
      break;
    case OP_DIVIDE:
    case OP_REMAINDER: {
      std::string left = take_operand(i, 0);
      std::string right = take_operand(i, 1);
      if (const char* check = division_check_macro(g, *s.code, i))
        value(wrapped(i, std::string(check) + "(" + left + ", " + right + ")"));
      else
        value(wrapped(i, left + binary_operator(ins.opcode) + right));
      break;
    }
    case OP_EQUAL:
    case OP_NOT_EQUAL: {
      auto side = [&](int position) {
        const INSTRUCTION& operand = at(ins.operands[position]);
        if (is_null_literal(operand)) return std::string("0");
        // A size's descriptor is the measured type; its value is an int.
        bool pair = is_reference(operand.descriptor) && operand.opcode != OP_SIZE_OF;
        // Either word of a pair tells references apart. The fast code compares the
        // data word, which the null checks and the member reads that follow also
        // read, so the C compiler tests and loads it once.
        return take_operand(i, position) + (pair ? (g.target.fast_code ? ".ptr" : ".ref") : "");
      };
      value(side(0) + binary_operator(ins.opcode) + side(1));
      break;
    }
    case OP_NEGATE: value(wrapped(i, "- " + take_operand(i, 0))); break;
    case OP_NOT: value("! " + take_operand(i, 0)); break;
    case OP_COMPLEMENT: value(wrapped(i, "~ " + take_operand(i, 0))); break;
    case OP_CAST:
      hand_on(i, "(" + c_type_text(declaration_key(ins.descriptor)) + ")" + take_operand(i, 0));
      write_expression(i, text(i));
      break;
    case OP_LITERAL:
      if (is_reference(ins.descriptor) && !is_null_literal(ins)) {
        const std::string& t = text(i);
        // The same characters under either form: the unit array is read from the C
        // wide literal, whose text is well-formed UTF-8 and escapes only.
        C_WIDE_LITERAL literal = c_wide_literal(name_text(ins.name));
        std::string text =
            g.target.text_as_units ? unit_array_text(literal.text.substr(1)) : literal.text;
        // A literal holding a zero unit needs its length given; fast code gives every
        // literal's, which spares the runtime the scan for the terminating zero.
        if (literal.holds_zero || g.target.fast_code)
          g.line(t + ".ref = __kesl_alloc_string_n(" + text + ", " + std::to_string(literal.units) +
                 ");");
        else
          g.line(t + ".ref = __kesl_alloc_string(" + text + ");");
        g.line(t + ".ptr = (void*)(" + t + ".ref+2);");
      }
      break;
    case OP_IF: write_if(i); break;
    case OP_ELSE: g.line("else"); break;
    case OP_ON_EVENT: write_on_event(g, s, i); break;
    case OP_COND_BEGIN:
      g.line("if (" + operand_text(i, 0) + ") {");
      g.more();
      break;
    case OP_COND_ELSE: write_cond_branch(i, false); break;
    case OP_COND_END: write_cond_branch(i, true); break;
    case OP_RETURN: write_return(i); break;
    case OP_SEND: write_send(g, s, i); break;
    case OP_POST: write_post(g, s, i); break;
    case OP_SUBSCRIBE:
    case OP_SUBSCRIBE_QUEUED:
    case OP_UNSUBSCRIBE: write_subscription(g, s, i); break;
    // Text only: the preparation pass gave these their C text.
    case OP_VARIABLE:
    case OP_THIS:
    case OP_SIZE_OF:
    case OP_CURRENT_EVENT: break;
  }
}

void CODE_WRITER::write_block_open(int index) {
  const BLOCK_INFO& block = s.blocks[s.texts[index].block];
  g.line("{");
  g.more();
  open_blocks.push_back(s.texts[index].block);
  for (int local : block.locals)
    if (at(local).opcode == OP_LOCAL)
      g.line(c_type_text(at(local).descriptor) + " " + text(local) + ";");
  declare_temporaries(g, block.temporaries);
}

void CODE_WRITER::write_block_close(int index) {
  const BLOCK_INFO& block = s.blocks[s.texts[index].block];
  for (auto local = block.locals.rbegin(); local != block.locals.rend(); ++local)
    release_local(*local);
  if (!open_blocks.empty()) open_blocks.pop_back();
  if (open_blocks.empty()) {
    release_parameters();
    // A function with a result whose end is reachable (no catalogue row rejects it)
    // returns a default value, so its caller never takes over an undefined count.
    if (!s.texts[index].temporaries.empty()) {
      std::string result = temporary_name(s.texts[index].temporaries[0]);
      default_init(g, s.method->result, result);
      g.line("return " + result + ";");
    }
  }
  g.less();
  g.line("}");
}

void CODE_WRITER::release_parameters() {
  if (!s.method) return;
  for (size_t k = s.method->params.size(); k-- > 0;) {
    const PARAM& p = s.method->params[k];
    if (p.type.by_reference || (s.borrowing_entry && borrows_parameter(p))) continue;
    release_value(g, p.type, parameter_text(s.method, k));
  }
}

void CODE_WRITER::release_declarations(std::span<const int> declarations) {
  for (auto d = declarations.rbegin(); d != declarations.rend(); ++d) release_local(*d);
}

void CODE_WRITER::release_local(int declaration) {
  if (!is_borrowed(s, declaration)) release_value(g, at(declaration).descriptor, text(declaration));
}

void CODE_WRITER::write_local(int index) {
  const INSTRUCTION& ins = at(index);
  const std::string& v = text(index);
  const TYPE_REF& type = ins.descriptor;
  if (ins.method) {
    std::string args = argument_list(g, ins.method, arguments(index, 0));
    g.line(function_c_name(ins.method) + "(&" + v + (args.empty() ? "" : ", " + args) + ");");
  } else if (ins.operands.empty()) {
    default_init(g, type, v);
  } else if (is_struct_value(type) && type.type()->copy_constructor) {
    const METHOD* copy = type.type()->copy_constructor;
    bool by_reference = !copy->params.empty() && copy->params[0].type.by_reference;
    g.line(function_c_name(copy) + "(&" + v + ", " + (by_reference ? "&" : "") +
           operand_text(index, 0) + ");");
  } else if (is_reference(type)) {
    if (is_null_literal(at(ins.operands[0]))) {
      default_init(g, type, v);
    } else {
      g.line(v + " = " + operand_text(index, 0) + ";");
      if (!is_borrowed(s, index)) g.line("__KESL_INC_REF(" + v + ");");
    }
  } else {
    g.line(v + " = " + operand_text(index, 0) + ";");
  }
}

void CODE_WRITER::write_call(int index) {
  const INSTRUCTION& ins = at(index);
  const INSTRUCTION_TEXT& it = s.texts[index];
  size_t first = ins.opcode == OP_METHOD_CALL ? 1 : 0;
  // A method reached through a null reference would run on no object at all: it stops
  // like any other use of a null object.
  if (ins.opcode == OP_METHOD_CALL && is_reference(at(ins.operands[0]).descriptor) &&
      at(ins.operands[0]).opcode != OP_THIS)
    g.line("__KESL_ASSERT_NULL_PTR(" + operand_text(index, 0) + ");");
  std::string receiver = ins.opcode == OP_METHOD_CALL ? operand_text(index, 0) : "";
  if (it.counted_receiver >= 0) {
    std::string copy = temporary_name(it.counted_receiver);
    g.line(copy + " = " + receiver + ";");
    g.line("__KESL_INC_REF(" + copy + ");");
    receiver = copy;
  }
  bool borrowing = it.borrowing_call;
  std::string args = argument_list(g, ins.method, arguments(index, first), borrowing);
  std::string prefix;
  if (ins.opcode == OP_METHOD_CALL) prefix = "&" + receiver;
  if (ins.opcode == OP_CONSTRUCT) prefix = "&" + it.text;
  if (!prefix.empty() && !args.empty()) prefix += ", ";
  std::string name = borrowing ? borrowing_entry_name(ins.method) : function_c_name(ins.method);
  std::string call = name + "(" + prefix + args + ")";
  if (ins.opcode == OP_CONSTRUCT) {
    g.line(call + ";");
  } else if (it.result_stored) {  // a reference or struct result in its owned temporary
    g.line(it.text + " = " + call + ";");
  } else if (ins.used) {
    hand_on(index, std::move(call));
  } else {
    g.line(call + ";");
  }
}

void CODE_WRITER::write_member(int index) {
  const INSTRUCTION& ins = at(index);
  std::string expression;
  if (is_reference(at(ins.operands[0]).descriptor)) {
    std::string t = temporary_name(s.texts[index].temporaries[0]);
    g.line(t + " = " + operand_text(index, 0) + ";");
    if (s.texts[index].holds_object) g.line("__KESL_INC_REF(" + t + ");");
    g.line("__KESL_ASSERT_NULL_PTR(" + t + ");");
    expression = t + ".ptr->" + c_identifier(ins.name);
  } else {
    expression = take_operand(index, 0) + "." + c_identifier(ins.name);
  }
  write_expression(index, expression);
  hand_on(index, std::move(expression));
}

void CODE_WRITER::write_new_array(int index) {
  const INSTRUCTION& ins = at(index);
  std::string n = temporary_name(s.texts[index].temporaries[0]);
  const std::string& a = text(index);
  TYPE_REF element = type_ref_of(ins.descriptor.type(), ins.descriptor.rank - 1);
  std::string size = std::to_string(value_size(element));
  g.line(n + " = " + operand_text(index, 0) + ";");
  // A negative count, or one whose block size does not fit a 32-bit int, would allocate
  // a block smaller than its length word says. A negative count is a bad size and stops
  // the program like an index out of bounds; a count too large is a block no memory can
  // hold, reported as running out of memory. One line, so the lines after keep their
  // numbers.
  long long element_bytes = value_size(element);
  long long limit = element_bytes > 0 ? (0x7fffffffLL - 12) / element_bytes : 0x7fffffffLL;
  g.line("if (" + n + " < 0 || " + n + " > " + std::to_string(limit) + ") __kesl_assert_failed(" +
         n + " < 0 ? \"Array out of bounds\" : \"Out of memory\", __FILE__, __LINE__);");
  g.line(a + ".ref = __kesl_alloc_array(" + n + ", " + size + ", __kesl_ti_" +
         type_key(declaration_key(ins.descriptor)) + ");");
  g.line(a + ".ptr = (void*)(" + a + ".ref+3);");
  if (is_struct_value(element)) {
    g.line("while (--" + n + " >= 0) {");
    default_init(g, element, a + ".ptr[" + n + "]");
    g.line("}");
  } else {
    g.line("memset(" + a + ".ptr, 0, " + size + "*" + n + ");");
  }
}

void CODE_WRITER::write_new_object(int index) {
  const INSTRUCTION& ins = at(index);
  const std::string& t = text(index);
  const TYPE* type = ins.descriptor.type();
  std::string args = argument_list(g, ins.method, arguments(index, 0));
  std::string constructor = function_c_name(ins.method);
  if (type->flags & MOD_EXTERN) {
    g.line(t + ".ref = " + constructor + "(" + args + ");");
    g.line(t + ".ptr = (void*)(" + t + ".ref+2);");
  } else {
    g.line(t + ".ref = __kesl_alloc(" + std::to_string(type->size) + ", __kesl_ti_" +
           type_key(declaration_key(ins.descriptor)) + ");");
    g.line(t + ".ptr = (void*)(" + t + ".ref+2);");
    g.line(constructor + "(&" + t + (args.empty() ? "" : ", " + args) + ");");
  }
}

void CODE_WRITER::write_assign(int index) {
  const INSTRUCTION& ins = at(index);
  const auto& temps = s.texts[index].temporaries;
  TYPE_REF target = declaration_key(at(ins.operands[0]).descriptor);
  bool null_right = is_null_literal(at(ins.operands[1]));
  bool reference = is_reference(target);
  size_t next = 1;
  std::string d = operand_text(index, 0);
  if ((ins.used || reference) && !null_right) {
    std::string p = temporary_name(temps[next++]);
    g.line(p + " = &" + d + ";");
    d = "(*" + p + ")";
  }
  if (null_right) {
    release_value(g, target, d);
    default_init(g, target, d);
  } else if (reference) {
    std::string staged = temporary_name(temps[next]);
    g.line(staged + " = " + operand_text(index, 1) + ";");
    assign_value(g, target, d, staged);
  } else {
    assign_value(g, target, d, operand_text(index, 1), ins.method, temps[0]);
  }
  s.texts[index].text = d;
}

void CODE_WRITER::write_if(int index) {
  const INSTRUCTION_TEXT& it = s.texts[index];
  std::string condition = operand_text(index, 0);
  if (it.condition_stored) {
    std::string c = temporary_name(it.temporaries.back());
    g.line(c + " = " + condition + ";");
    write_releases(g, s, it.releases);
    condition = c;
  }
  g.line("if(" + condition + ")");
}

// Stores a branch value into the conditional's temporary. For a value that needs a
// count of its own, an owned temporary is handed over instead of being released
// behind the store, and anything else is copied with its own count.
void CODE_WRITER::write_cond_branch(int index, bool last) {
  const INSTRUCTION& ins = at(index);
  int begin = last ? at(ins.operands[0]).operands[0] : ins.operands[0];
  int result_temporary = s.texts[begin].temporaries[0];
  const TYPE_REF& type = s.temporary_types.at(result_temporary);
  bool owning = s.texts[begin].owning;

  const std::string& t = text(index);
  int value = ins.operands[1];
  const std::string& y = text(value);
  std::vector<RELEASE> releases;
  auto found = s.branch_releases.find(index);
  if (found != s.branch_releases.end()) releases = found->second;
  if (is_null_literal(at(value))) {
    default_init(g, type, t);
  } else if (owning) {
    auto handed = std::find_if(releases.begin(), releases.end(), [&](const RELEASE& r) {
      return r.owned && temporary_name(r.temporary) == y;
    });
    if (handed != releases.end()) {
      g.line(t + " = " + y + ";");
      releases.erase(handed);
    } else {
      copy_value(g, type, t, y);
    }
  } else {
    g.line(t + " = " + y + ";");
  }
  write_releases(g, s, releases);
  g.less();
  if (last) {
    g.line("}");
  } else {
    g.line("} else {");
    g.more();
  }
}

void CODE_WRITER::release_locals_and_parameters(int index) {
  auto release_before = [&](int block) {
    const auto& locals = s.blocks[block].locals;
    for (auto d = locals.rbegin(); d != locals.rend(); ++d)
      if (*d < index) release_local(*d);
  };
  if (!open_blocks.empty()) {
    release_before(open_blocks.back());
    for (size_t b = 0; b + 1 < open_blocks.size(); ++b) release_before(open_blocks[b]);
  }
  release_parameters();
}

// The value is stored first, then the statement's temporaries, the locals and the
// parameters are released, and only then is the stored value returned: the value may
// read any of them.
void CODE_WRITER::write_relax(int index) {
  release_declarations(at(index).second);
  write_relax_point(g, s, at(index).operands[0]);
}

void CODE_WRITER::write_return(int index) {
  const INSTRUCTION& ins = at(index);
  const INSTRUCTION_TEXT& it = s.texts[index];
  std::string result;
  if (ins.operands.empty() && !it.temporaries.empty()) {
    result = temporary_name(it.temporaries[0]);
    default_init(g, s.method->result, result);
  } else if (!ins.operands.empty()) {
    int value = ins.operands[0];
    TYPE_REF type = declaration_key(ins.descriptor);
    if (it.temporaries.empty()) {
      if (!text(value).empty()) g.line(text(value) + ";");
    } else {
      result = temporary_name(it.temporaries[0]);
      if (is_null_literal(at(value)))
        default_init(g, type, result);
      else if (is_reference(type) || (is_struct_value(type) && type.type()->copy_constructor))
        copy_value(g, type, result, text(value));
      else
        g.line(result + " = " + text(value) + ";");
    }
  }
  write_releases(g, s, it.releases);
  release_locals_and_parameters(index);
  // A subauto that returns has finished: it starts from its beginning next time.
  if (s.automaton && s.relax_points && !s.relax_points->empty()) g.line(relax_word(s) + " = 0;");
  g.line(result.empty() ? "return ;" : "return " + result + ";");
}
