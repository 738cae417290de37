// kesl_runtime_string.cpp - string blocks and the UTF-8 <-> UTF-16 conversions.
//
// A string block: word 0 the count, word 1 the `string` record, word 2 the
// length n in UTF-16 code units, then the units from word 3. Console text,
// program arguments and file names are UTF-8 on this host; the runtime
// converts them itself because glibc's wchar_t is 32-bit, not UTF-16.
#include <cstdint>
#include <cstring>
#include <string>

#pragma pack(push)
#include "kesl_runtime.hpp"
#pragma pack(pop)

namespace kesl {
namespace {

constexpr __kesl_char kReplacement = 0xFFFD;  // stands for text that cannot be converted

// A string made from text of n units: the length word, the units, the zero
// unit and 4 bytes more, after the two header words.
constexpr __kesl_int text_string_size(__kesl_int n) { return 18 + 2 * n; }
// The empty string made by the runtime: header words, length word, 4 bytes.
constexpr __kesl_int kEmptyStringSize = 16;

__kesl_int* new_string_block(__kesl_int size, __kesl_int length, const char* file,
                             __kesl_int line) {
  auto* block = static_cast<__kesl_int*>(stat_alloc(size, file, line));
  block[kCountWord] = 1;
  block[kTypeInfoWord] = static_cast<__kesl_int>(reinterpret_cast<uintptr_t>(__kesl_ti_string));
  block[kLengthWord] = length;
  return block;
}

__kesl_char* units_of(__kesl_int* block) {
  return reinterpret_cast<__kesl_char*>(block + kStringUnitsWord);
}

// Length of a well-formed UTF-8 sequence starting with `lead`, 0 if `lead`
// cannot start one.
int sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Decodes one code point at `text`; returns the bytes used, 0 when the bytes
// there are not well-formed UTF-8 (overlong forms and surrogates included).
int decode_utf8(const unsigned char* text, uint32_t& code_point) {
  int length = sequence_length(text[0]);
  if (length <= 1) {
    code_point = text[0];
    return length;
  }
  uint32_t value = text[0] & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    if ((text[i] & 0xC0) != 0x80) return 0;
    value = (value << 6) | (text[i] & 0x3F);
  }
  static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    return 0;
  code_point = value;
  return length;
}

// Writes the UTF-16 form of the `count` bytes at `text` to `out`; returns the
// units written, never more than `count` (each ill-formed byte becomes one
// replacement unit, four bytes make at most a surrogate pair). A NUL byte is
// the unit 0; the byte after the text must be a NUL, which ends any sequence
// the decoder looks into.
__kesl_int utf16_from_utf8(const char* text, size_t count, __kesl_char* out) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  const auto* end = bytes + count;
  __kesl_int units = 0;
  while (bytes < end) {
    uint32_t code_point = 0;
    int used = decode_utf8(bytes, code_point);
    if (used == 0) {
      out[units++] = kReplacement;
      ++bytes;
      continue;
    }
    bytes += used;
    if (code_point >= 0x10000) {
      code_point -= 0x10000;
      out[units++] = static_cast<__kesl_char>(0xD800 + (code_point >> 10));
      out[units++] = static_cast<__kesl_char>(0xDC00 + (code_point & 0x3FF));
    } else {
      out[units++] = static_cast<__kesl_char>(code_point);
    }
  }
  return units;
}

void append_code_point(std::string& out, uint32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

bool is_high_surrogate(__kesl_char unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(__kesl_char unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

__kesl_int units_before_zero(const __kesl_char* text) {
  __kesl_int length = 0;
  while (text[length] != 0) ++length;
  return length;
}

}  // namespace

std::string utf8_from_utf16(const __kesl_char* units, __kesl_int count) {
  std::string out;
  out.reserve(static_cast<size_t>(count));
  for (__kesl_int i = 0; i < count; ++i) {
    __kesl_char unit = units[i];
    if (is_high_surrogate(unit) && i + 1 < count && is_low_surrogate(units[i + 1])) {
      append_code_point(out, 0x10000 + ((unit - 0xD800u) << 10) + (units[i + 1] - 0xDC00u));
      ++i;
    } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
      append_code_point(out, kReplacement);  // half a pair is no character
    } else {
      append_code_point(out, unit);
    }
  }
  return out;
}

// The size follows the byte count of the text, as for narrow text in the
// system's own code page; UTF-8 never needs more units than bytes, so the
// length word holds the units actually made and the block is large enough.
__kesl_int* string_from_narrow(const char* text, const char* file, __kesl_int line) {
  return string_from_narrow(text, std::strlen(text), file, line);
}

__kesl_int* string_from_narrow(const char* text, size_t bytes, const char* file, __kesl_int line) {
  __kesl_int* block =
      new_string_block(text_string_size(static_cast<__kesl_int>(bytes)), 0, file, line);
  __kesl_int units = utf16_from_utf8(text, bytes, units_of(block));
  units_of(block)[units] = 0;
  block[kLengthWord] = units;
  return block;
}

__kesl_ref_t string_pair(__kesl_int* block) { return __kesl_ref_t{block, block + kLengthWord}; }

}  // namespace kesl

extern "C" {

// Every evaluation of a literal makes its own block with a count of 1, as a
// program can observe through ref_count and the leak report. The site keeps
// the place, and the pool recycles the block of the evaluation before, so a
// literal costs the scan, the copy of its few units and a pooled allocation.
__kesl_int* __kesl_alloc_string_n_at(const __kesl_char* text, __kesl_int length,
                                     __kesl_alloc_site_t* site) {
  auto* block = static_cast<__kesl_int*>(kesl::stat_alloc_at(kesl::text_string_size(length), site));
  block[kesl::kCountWord] = 1;
  block[kesl::kTypeInfoWord] =
      static_cast<__kesl_int>(reinterpret_cast<uintptr_t>(__kesl_ti_string));
  block[kesl::kLengthWord] = length;
  std::memcpy(kesl::units_of(block), text, sizeof(__kesl_char) * static_cast<size_t>(length));
  kesl::units_of(block)[length] = 0;
  return block;
}

__kesl_int* __kesl_alloc_string_at(const __kesl_char* text, __kesl_alloc_site_t* site) {
  return __kesl_alloc_string_n_at(text, kesl::units_before_zero(text), site);
}

__kesl_int*(__kesl_alloc_string_n)(const __kesl_char* text, __kesl_int length, const char* file,
                                   __kesl_int line) {
  __kesl_int* block = kesl::new_string_block(kesl::text_string_size(length), length, file, line);
  std::memcpy(kesl::units_of(block), text, sizeof(__kesl_char) * static_cast<size_t>(length));
  kesl::units_of(block)[length] = 0;
  return block;
}

__kesl_int*(__kesl_alloc_string)(const __kesl_char* text, const char* file, __kesl_int line) {
  return (__kesl_alloc_string_n)(text, kesl::units_before_zero(text), file, line);
}

void* __kesl__string___new(void) {
  return kesl::new_string_block(kesl::kEmptyStringSize, 0, KESL_HERE);
}

// Strings hold no references: nothing to release.
void __kesl__string___destr_string(__kesl_ref_t*) {}

}  // extern "C"
