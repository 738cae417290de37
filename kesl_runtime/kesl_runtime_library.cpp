// kesl_runtime_library.cpp - the checks and the allocations that the natives of the
// library modules share (see kesl_runtime_library.hpp).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#pragma pack(push)
#include "kesl_runtime_backtrace.hpp"
#include "kesl_runtime_library.hpp"
#pragma pack(pop)

namespace kesl {
namespace {

// The largest block a string or array may take: its size must be a positive __kesl_int,
// as generated code's own allocations check before they allocate.
constexpr int64_t kLargestBlock = INT32_MAX;

// A string block: the header words, the length word, the units, the zero unit and 4
// bytes more, as the runtime's own strings are made.
constexpr int64_t string_block_size(int64_t length) { return 18 + 2 * length; }

// The report is the language's own (message, and the native's place in the runtime's
// source); the line of detail on standard error names the library function and what was
// wrong, and ends with the caller's place when the program's debug information tells it.
[[noreturn]] void argument_fault(const SERVICE& service, const char* message, const char* what) {
  std::string detail = kesl_function_name(service.c_name, false) + ": " + what;
  fail_with_detail(message, service.file, service.line, detail.c_str(), true);
}

}  // namespace

void null_argument(const SERVICE& service, const char* what) {
  argument_fault(service, "Dereferencing null pointer",
                 what ? what : "a string or array argument is null");
}

void string_range_fault(const SERVICE& service, const char* what) {
  argument_fault(service, "String out of bounds",
                 what ? what : "an index or range is outside the string");
}

void array_range_fault(const SERVICE& service, const char* what) {
  argument_fault(service, "Array out of bounds",
                 what ? what : "an index or range is outside the array");
}

// One site for every string the natives make: its place is looked up again only when
// the size differs from the last one.
__kesl_int* new_string(__kesl_int length) {
  static __kesl_alloc_site_t site = {__FILE__, __LINE__, 0, 0};
  int64_t size = string_block_size(length);
  if (length < 0 || size > kLargestBlock) out_of_memory(KESL_HERE);
  auto* block = static_cast<__kesl_int*>(stat_alloc_at(static_cast<__kesl_int>(size), &site));
  block[kCountWord] = 1;
  block[kTypeInfoWord] = static_cast<__kesl_int>(reinterpret_cast<uintptr_t>(__kesl_ti_string));
  block[kLengthWord] = length;
  units_of_block(block)[length] = 0;
  return block;
}

__kesl_ref_t new_string_pair(__kesl_int length) { return string_pair(new_string(length)); }

__kesl_ref_t string_of(const __kesl_char* units, __kesl_int length) {
  __kesl_int* block = new_string(length);
  if (length > 0) std::memcpy(units_of_block(block), units, sizeof(__kesl_char) * length);
  return string_pair(block);
}

__kesl_ref_t string_of_ascii(const char* text, __kesl_int length) {
  __kesl_int* block = new_string(length);
  __kesl_char* units = units_of_block(block);
  for (__kesl_int i = 0; i < length; ++i) units[i] = static_cast<unsigned char>(text[i]);
  return string_pair(block);
}

__kesl_int* new_array(__kesl_int count, __kesl_int element_size, void** type_info,
                      const SERVICE& service) {
  static __kesl_alloc_site_t site = {__FILE__, __LINE__, 0, 0};
  if (count < 0) array_range_fault(service, "the length is negative");
  int64_t bytes = 12 + static_cast<int64_t>(count) * element_size;
  if (bytes > kLargestBlock) out_of_memory(KESL_HERE);
  __kesl_int* block = __kesl_alloc_array_at(count, element_size, type_info, &site);
  std::memset(block + kArrayElementsWord, 0, static_cast<size_t>(count) * element_size);
  return block;
}

}  // namespace kesl
