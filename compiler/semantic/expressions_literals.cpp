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

}  // namespace

int evaluate_literal(CHECK_CONTEXT& context, NODE* node) {
  context.result = value_ref(builtin(context, literal_type(node->kind)));
  if (node->kind == NODE_CHAR || node->kind == NODE_STRING) {
    if (int errors = check_escapes(context, node)) return errors;
  }
  NAME_ID text = node->kind == NODE_NULL ? context.compiler->names.null_ : node->name;
  emit(context, instruction(OP_LITERAL, node->line, context.result, {}, text));
  return 0;
}
