// Which integer divisions the C must check, and with which macro of the runtime header.
#include "backend/division_check.h"

#include <optional>
#include <string>

#include "semantic/compiler_context.h"

namespace {

// The C operands of a division: ints and wider keep their own type, the small types
// (and char and bool) are promoted to int, whose range holds every quotient of theirs.
enum DIVISION_CLASS { DIVIDE_INT, DIVIDE_UINT, DIVIDE_LONG, DIVIDE_ULONG, DIVIDE_REAL };

DIVISION_CLASS division_class(const C_GENERATOR& g, const TYPE_REF& type) {
  const TYPE* t = type.type();
  const auto& builtin = g.compiler.builtin;
  if (t == builtin[BUILTIN_FLOAT] || t == builtin[BUILTIN_DOUBLE]) return DIVIDE_REAL;
  if (t == builtin[BUILTIN_UINT]) return DIVIDE_UINT;
  if (t == builtin[BUILTIN_LONG]) return DIVIDE_LONG;
  if (t == builtin[BUILTIN_ULONG]) return DIVIDE_ULONG;
  return DIVIDE_INT;
}

// The value of a constant integer operand, wrapped to 64 bits: a literal, possibly
// negated or converted. Anything else is not known before the program runs.
std::optional<long long> constant_value(const C_GENERATOR& g, const CODE& code, int index) {
  const INSTRUCTION& ins = code[index];
  switch (ins.opcode) {
    case OP_LITERAL: {
      const TYPE* t = ins.descriptor.type();
      if (!t || t->kind != TYPE_INTEGER) return std::nullopt;
      const std::string& text = name_text(ins.name);
      if (text.empty() || text.size() > 18 ||
          text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
      return std::stoll(text);
    }
    case OP_NEGATE: {
      auto v = constant_value(g, code, ins.operands[0]);
      if (!v) return std::nullopt;
      return static_cast<long long>(0ULL - static_cast<unsigned long long>(*v));
    }
    case OP_CAST: {
      auto v = constant_value(g, code, ins.operands[0]);
      const TYPE* t = ins.descriptor.type();
      if (!v || !t || ins.descriptor.rank != 0) return std::nullopt;
      const auto& builtin = g.compiler.builtin;
      auto u = static_cast<unsigned long long>(*v);
      if (t == builtin[BUILTIN_SBYTE]) return static_cast<signed char>(u);
      if (t == builtin[BUILTIN_BYTE]) return static_cast<unsigned char>(u);
      if (t == builtin[BUILTIN_SHORT]) return static_cast<short>(u);
      if (t == builtin[BUILTIN_USHORT] || t == builtin[BUILTIN_CHAR])
        return static_cast<unsigned short>(u);
      if (t == builtin[BUILTIN_INT]) return static_cast<int>(u);
      if (t == builtin[BUILTIN_UINT]) return static_cast<unsigned int>(u);
      if (t == builtin[BUILTIN_LONG] || t == builtin[BUILTIN_ULONG]) return *v;
      return std::nullopt;
    }
    default: return std::nullopt;
  }
}

}  // namespace

const char* division_check_macro(const C_GENERATOR& g, const CODE& code, int index) {
  const INSTRUCTION& ins = code[index];
  DIVISION_CLASS kind = division_class(g, code[ins.operands[0]].descriptor);
  if (kind == DIVIDE_REAL) return nullptr;
  if (auto divisor = constant_value(g, code, ins.operands[1])) {
    // -1 overflows the most negative int and long only: the unsigned types are defined
    // for it (as their maximum), and the small types divide in int.
    bool minus_one_overflows =
        kind == DIVIDE_LONG || (kind == DIVIDE_INT && code[ins.operands[0]].descriptor.type() ==
                                                          g.compiler.builtin[BUILTIN_INT]);
    if (*divisor != 0 && (*divisor != -1 || !minus_one_overflows)) return nullptr;
  }
  bool divide = ins.opcode == OP_DIVIDE;
  switch (kind) {
    case DIVIDE_UINT: return divide ? "__KESL_DIV_UINT" : "__KESL_REM_UINT";
    case DIVIDE_LONG: return divide ? "__KESL_DIV_LONG" : "__KESL_REM_LONG";
    case DIVIDE_ULONG: return divide ? "__KESL_DIV_ULONG" : "__KESL_REM_ULONG";
    default: return divide ? "__KESL_DIV_INT" : "__KESL_REM_INT";
  }
}
