#include "backend/c_naming.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "backend/c_identifier_characters.h"
#include "backend/c_macro_names.h"

namespace {

// "_0x" and two hex digits for a byte no C identifier holds. Names never begin with a
// digit, so the form cannot be read as a separator followed by the start of a name.
void append_escaped_byte(std::string& out, unsigned char byte) {
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", byte);
  out += "_0x";
  out += hex;
}

// C keywords and the names the generated code itself calls, which a local of the same
// name would hide; the language's own keywords cannot be names and are not listed.
bool c_keyword(std::string_view text) {
  static const std::unordered_set<std::string_view> reserved = {
      "_Alignas",   "_Alignof",  "_Atomic",        "_Bool",         "_Complex", "_Generic",
      "_Imaginary", "_Noreturn", "_Static_assert", "_Thread_local", "asm",      "case",
      "const",      "default",   "enum",           "goto",          "inline",   "register",
      "restrict",   "signed",    "short",          "sizeof",        "switch",   "typedef",
      "union",      "unsigned",  "volatile",       "memset"};
  return reserved.count(text) != 0;
}

// Names C leaves to its implementation: gcc's own keywords (__attribute__, __int128,
// _Float128), its predefined macros and the generated code's "__kesl_" names.
bool reserved_identifier(std::string_view text) {
  return text.size() >= 2 && text[0] == '_' &&
         (text[1] == '_' || (text[1] >= 'A' && text[1] <= 'Z'));
}

// Asked for every name written: a hash lookup, where a search of the sorted list compared
// a dozen names.
bool c_macro(std::string_view text) {
  static const std::unordered_set<std::string_view> macros = [] {
    std::span<const std::string_view> names = c_macro_names();
    return std::unordered_set<std::string_view>(names.begin(), names.end());
  }();
  return macros.count(text) != 0;
}

// Whether gcc reads `text` as one identifier: allowed characters only, and a first one
// that may begin an identifier.
bool holds_as_c_identifier(std::string_view text, bool as_suffix) {
  for (size_t i = 0; i < text.size();) {
    UTF8_CHARACTER c = decode_utf8(text, i);
    if (c.bytes == 0) return false;
    if (!(i == 0 && !as_suffix ? c_identifier_initial(c.code_point)
                               : c_identifier_character(c.code_point)))
      return false;
    i += c.bytes;
  }
  return true;
}

// A name that cannot be written as it is: it is reserved, a macro or not an identifier.
bool needs_escaped_c_name(std::string_view text) {
  return reserved_identifier(text) || c_macro(text) || !holds_as_c_identifier(text, false);
}

}  // namespace

std::string escape_name(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 4);
  for (size_t i = 0; i < name.size();) {
    UTF8_CHARACTER c = decode_utf8(name, i);
    if (c.bytes == 0 || !c_identifier_character(c.code_point)) {
      for (size_t k = 0; k < std::max<size_t>(c.bytes, 1); ++k)
        append_escaped_byte(out, static_cast<unsigned char>(name[i + k]));
      i += std::max<size_t>(c.bytes, 1);
      continue;
    }
    out.append(name.substr(i, c.bytes));
    if (name[i] == '_') out += '_';
    i += c.bytes;
  }
  return out;
}

std::string escape_name(NAME_ID name) { return escape_name(name_text(name)); }

std::string c_identifier(NAME_ID name) {
  const std::string& text = name_text(name);
  if (c_keyword(text)) return "__kesl_kw_" + text;
  if (needs_escaped_c_name(text)) return "__kesl_id_" + escape_name(text);
  return text;
}

std::string data_tag(const TYPE* type) {
  std::string key = escape_name(type->name);
  if (c_keyword(key)) return "__kesl_kw_" + key;
  if (needs_escaped_c_name(key)) return "__kesl_id_" + key;
  return key;
}

std::string out_list_member(NAME_ID name) {
  const std::string& text = name_text(name);
  if (holds_as_c_identifier(text, true)) return "__kesl_out_" + text;
  return "__kesl_outx_" + escape_name(text);
}

TYPE_REF type_ref_of(TYPE* type, int rank, bool by_reference) {
  return TYPE_REF{REF_TYPE, rank, static_cast<uint8_t>(by_reference ? 1 : 0), type};
}

TYPE_REF declaration_key(const TYPE_REF& type) { return type_ref_of(type.type(), type.rank); }

static bool is_null_type(const TYPE_REF& type) {
  return type.type() && type.type()->kind == TYPE_NULL;
}

std::string type_key(const TYPE_REF& type) {
  if (is_null_type(type)) return "null";
  std::string key = escape_name(type.type()->name);
  if (type.by_reference || type.rank > 0) {
    key += '_';
    if (type.by_reference) key += 'r';
    if (type.rank > 0) key += 'a';
    if (type.rank >= 2) key += std::to_string(type.rank);
  }
  return key;
}

std::string pair_tag(const TYPE_REF& type) {
  if (type.rank > 0) return "__kesl_array_" + type_key(type_ref_of(type.type(), type.rank - 1));
  return "__kesl_ref_" + type_key(type_ref_of(type.type()));
}

std::string c_type_text(const TYPE_REF& type) {
  if (is_null_type(type)) return "__kesl_ref_t";
  const TYPE* t = type.type();
  std::string text;
  if (type.rank > 0 || t->kind == TYPE_AUTO || t->kind == TYPE_EVENT) {
    text = "struct " + pair_tag(type);
  } else if (t->kind == TYPE_STRUCT) {
    text = "struct " + data_tag(t);
  } else if (t->kind == TYPE_VOID) {
    text = "void";
  } else {
    text = "__kesl_" + escape_name(t->name);
  }
  if (type.by_reference) text += '*';
  return text;
}

const SUBAUTO* find_subauto(const METHOD* method) {
  if (method->kind != METHOD_AUTO) return nullptr;
  const TYPE* owner = method->owner_type();
  for (const SUBAUTO& s : owner->subautos)
    if (s.method == method) return &s;
  return nullptr;
}

int subauto_id(const METHOD* method) {
  const SUBAUTO* s = find_subauto(method);
  return s ? s->id : -1;
}

static std::string name_part(const METHOD* m) {
  const TYPE* owner = m->kind == METHOD_FUNCTION ? nullptr : m->owner_type();
  std::string owner_key = owner ? type_key(type_ref_of(const_cast<TYPE*>(owner))) : "";
  switch (m->kind) {
    case METHOD_CONSTRUCTOR: return (owner->flags & MOD_EXTERN) ? "new" : owner_key;
    case METHOD_DESTRUCTOR: return "destr_" + owner_key;
    case METHOD_OPERATOR:
      if (name_text(m->name) == "=") return "op_asgn";
      return "op_" + type_key(m->result);
    case METHOD_AUTO:
      if (owner->automaton == m) return "auto";
      return "auto_" + std::to_string(subauto_id(m));
    default: return escape_name(m->name);
  }
}

std::string function_c_name(const METHOD* method) {
  std::string name = "__kesl__";
  if (method->kind != METHOD_FUNCTION) name += type_key(type_ref_of(method->owner_type())) + "___";
  name += name_part(method);
  for (const PARAM& p : method->params) name += "___" + type_key(p.type);
  return name;
}

int value_size(const TYPE_REF& type) {
  if (is_reference(type)) return 8;
  return type.type()->size;
}

std::string record_display_name(const TYPE_REF& type) {
  std::string name = name_text(type.type()->name);
  for (int i = 0; i < type.rank; ++i) name += "[]";
  return name;
}
