// kesl_runtime_division_fault.cpp - what made a division trap.
//
// x86 raises the same divide error (SIGFPE, FPE_INTDIV) for a zero divisor
// and for a quotient that does not fit, which for 32-bit signed division is
// only INT_MIN / -1 (and INT_MIN % -1, computed by the same instruction).
// Telling the two apart needs the divisor: the faulting instruction is
// decoded and its operand read from the saved registers or from memory.
#include <cstdint>
#include <ucontext.h>

#pragma pack(push)
#include "kesl_runtime_division_fault.hpp"
#pragma pack(pop)

namespace kesl {
namespace {

// Saved registers by their x86 encoding number (eax ecx edx ebx esp ebp esi edi).
constexpr int kRegisterSlots[8] = {REG_EAX, REG_ECX, REG_EDX, REG_EBX,
                                   REG_ESP, REG_EBP, REG_ESI, REG_EDI};

uint32_t register_value(const mcontext_t& registers, int number) {
  return static_cast<uint32_t>(registers.gregs[kRegisterSlots[number & 7]]);
}

// An 8-bit register: al cl dl bl, then ah ch dh bh.
uint32_t byte_register_value(const mcontext_t& registers, int number) {
  uint32_t word = register_value(registers, number & 3);
  return number < 4 ? word & 0xFF : (word >> 8) & 0xFF;
}

// The address of a memory operand from its ModRM byte on; null when the
// form is not understood. `code` moves past the bytes read.
const uint8_t* memory_operand(const mcontext_t& registers, uint8_t modrm, const uint8_t*& code) {
  int mod = modrm >> 6;
  int rm = modrm & 7;
  uint32_t address = 0;
  if (rm == 4) {
    uint8_t sib = *code++;
    int scale = sib >> 6;
    int index = (sib >> 3) & 7;
    int base = sib & 7;
    if (index != 4) address += register_value(registers, index) << scale;
    if (base == 5 && mod == 0) {
      address += *reinterpret_cast<const uint32_t*>(code);
      code += 4;
    } else {
      address += register_value(registers, base);
    }
  } else if (rm == 5 && mod == 0) {
    address = *reinterpret_cast<const uint32_t*>(code);
    code += 4;
  } else {
    address = register_value(registers, rm);
  }
  if (mod == 1) {
    address += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(*code)));
    code += 1;
  } else if (mod == 2) {
    address += *reinterpret_cast<const uint32_t*>(code);
    code += 4;
  }
  return reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(address));
}

}  // namespace

// Reads code and operands the processor has just read itself, so they are
// mapped; not instrumented, since a divisor may sit anywhere in memory.
__attribute__((no_sanitize_address)) const char* describe_division_fault(const void* context) {
  const mcontext_t& registers = static_cast<const ucontext_t*>(context)->uc_mcontext;
  const auto* code =
      reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(registers.gregs[REG_EIP]));
  int width = 32;  // operand bits: 8, 16 or 32
  for (;; ++code) {
    uint8_t prefix = *code;
    if (prefix == 0x66)
      width = 16;
    else if (prefix == 0x64 || prefix == 0x65)
      return kDivisionZeroOrOverflow;  // fs/gs-relative: base not in the saved registers
    else if (prefix != 0x26 && prefix != 0x2E && prefix != 0x36 && prefix != 0x3E &&
             prefix != 0xF0 && prefix != 0xF2 && prefix != 0xF3)
      break;
  }
  uint8_t opcode = *code++;
  if (opcode == 0xF6)
    width = 8;
  else if (opcode != 0xF7)
    return kDivisionZeroOrOverflow;
  uint8_t modrm = *code++;
  int operation = (modrm >> 3) & 7;
  if (operation != 6 && operation != 7)  // div, idiv
    return kDivisionZeroOrOverflow;
  uint32_t raw;
  if ((modrm >> 6) == 3) {
    raw = width == 8 ? byte_register_value(registers, modrm & 7)
                     : register_value(registers, modrm & 7);
  } else {
    const uint8_t* operand = memory_operand(registers, modrm, code);
    raw = width == 8    ? *operand
          : width == 16 ? *reinterpret_cast<const uint16_t*>(operand)
                        : *reinterpret_cast<const uint32_t*>(operand);
  }
  // A divisor that is not zero leaves only a quotient too large.
  uint32_t mask = width == 8 ? 0xFFu : width == 16 ? 0xFFFFu : 0xFFFFFFFFu;
  return (raw & mask) == 0 ? kDivisionByZero : kDivisionOverflow;
}

}  // namespace kesl
