// Literals and `null`. Character and string literals are checked for their escapes.
#include "semantic/expressions.h"

namespace {

bool valid_escape(char c) { return c == '"' || c == '\'' || c == '\\' || c == 'n' || c == 't'; }

// Bytes of the UTF-8 sequence that starts with `lead` (1 for anything malformed).
size_t sequence_length(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Reports every unknown escape of a quoted literal text; returns their count.
int check_escapes(CHECK_CONTEXT& context, NODE* node) {
  const std::string& text = name_text(node->name);
  int errors = 0;
  for (size_t i = 1; i < text.size(); ++i) {
    if (text[i] != '\\') continue;
    size_t next = i + 1;
    if (next >= text.size()) break;
    if (valid_escape(text[next])) {
      i = next;
      continue;
    }
    // Quote the whole character after the backslash, not a piece of its encoding.
    size_t length =
        std::min(sequence_length(static_cast<unsigned char>(text[next])), text.size() - next);
    errors +=
        report_error(context, DIAG_KSL1051, node->line, {{"name", text.substr(i, 1 + length)}});
    i = next + length - 1;
  }
  return errors;
}

int literal_type(NODE_KIND kind) {
  switch (kind) {
    case NODE_BOOL: return BUILTIN_BOOL;
    case NODE_CHAR: return BUILTIN_CHAR;
    case NODE_STRING: return BUILTIN_STRING;
    case NODE_INT: return BUILTIN_INT;
    case NODE_FLOAT: return BUILTIN_FLOAT;
    case NODE_DOUBLE: return BUILTIN_DOUBLE;
    default: return BUILTIN_NULL;
  }
}

// An integer literal's type and whether its magnitude fits it: int, or long with the
// suffix L. One beyond the largest value is the magnitude of the most negative value,
// allowed only as the operand of a unary minus (-2147483648 is an int).
struct INTEGER_LITERAL_RANGE {
  int builtin = BUILTIN_INT;
  bool fits = false;
  bool most_negative = false;  // the magnitude is one beyond the largest value
};

INTEGER_LITERAL_RANGE integer_literal_range(const std::string& text) {
  INTEGER_LITERAL_RANGE range;
  bool is_long = !text.empty() && text.back() == 'L';
  range.builtin = is_long ? BUILTIN_LONG : BUILTIN_INT;
  unsigned long long largest = is_long ? 9223372036854775807ULL : 2147483647ULL;
  unsigned long long value = 0;
  for (size_t i = 0; i + (is_long ? 1 : 0) < text.size(); ++i) {
    if (value > largest) return range;  // stays too large: no wrap-around in the digits left
    value = value * 10 + static_cast<unsigned>(text[i] - '0');
  }
  range.fits = value <= largest;
  range.most_negative = value == largest + 1;
  return range;
}

int report_out_of_range(CHECK_CONTEXT& context, NODE* node, const INTEGER_LITERAL_RANGE& range) {
  return report_error(
      context, DIAG_KSL1068, node->line,
      {{"name", name_text(node->name)}, {"type", range.builtin == BUILTIN_LONG ? "long" : "int"}});
}

}  // namespace

bool is_most_negative_literal(const NODE* node) {
  return node && node->kind == NODE_INT &&
         integer_literal_range(name_text(node->name)).most_negative;
}

int evaluate_most_negative_literal(CHECK_CONTEXT& context, NODE* minus) {
  NODE* literal = minus->child;
  context.result =
      value_ref(builtin(context, integer_literal_range(name_text(literal->name)).builtin));
  emit(context, instruction(OP_LITERAL, minus->line, context.result, {},
                            intern("-" + name_text(literal->name))));
  return 0;
}

int evaluate_literal(CHECK_CONTEXT& context, NODE* node) {
  context.result = value_ref(builtin(context, literal_type(node->kind)));
  if (node->kind == NODE_CHAR || node->kind == NODE_STRING) {
    if (int errors = check_escapes(context, node)) return errors;
  }
  if (node->kind == NODE_INT) {
    INTEGER_LITERAL_RANGE range = integer_literal_range(name_text(node->name));
    if (!range.fits) return report_out_of_range(context, node, range);
    context.result = value_ref(builtin(context, range.builtin));
  }
  NAME_ID text = node->kind == NODE_NULL ? context.compiler->names.null_ : node->name;
  emit(context, instruction(OP_LITERAL, node->line, context.result, {}, text));
  return 0;
}
