// kesl_runtime_library.hpp - what the natives of the library modules (kesl_text.kesl,
// kesl_arrays.kesl) share: reading string and array arguments, the checks that end the
// program as the language's own checks do, and making strings and arrays.
//
// Ownership: every string or array a native receives by value carries one count, which
// the native gives back before it returns (or hands on as its result). A native that
// fails a check ends the program, where nothing is released and no leak report runs.
//
// Include after "kesl_runtime.hpp", inside the runtime's pack(push)/pack(pop).
#ifndef KESL_RUNTIME_LIBRARY_HPP
#define KESL_RUNTIME_LIBRARY_HPP

#include "kesl_runtime.hpp"

namespace kesl {

// The native that checks an argument: its C name (which names the library function and
// its parameter types) and the place in the runtime's source where it was entered.
struct SERVICE {
  const char* c_name;
  const char* file;
  __kesl_int line;
};
#define KESL_SERVICE \
  ::kesl::SERVICE { __func__, __FILE__, __LINE__ }

// A bad argument ends the program as the language's own checks do: a null string or
// array as a member access through null, a range outside a string or an array as an
// index outside it. Standard error gets a line first that names the library function,
// what was wrong with its arguments and, where the debug information tells it, the
// caller's place.
// `what` says what was wrong in place of the message's general words.
[[noreturn]] void null_argument(const SERVICE& service, const char* what = nullptr);
[[noreturn]] void string_range_fault(const SERVICE& service, const char* what = nullptr);
[[noreturn]] void array_range_fault(const SERVICE& service, const char* what = nullptr);

// The units of a string argument, which must not be null.
struct TEXT {
  const __kesl_char* units;
  __kesl_int length;
};

inline TEXT text_of(const __kesl_ref_t& s, const SERVICE& service) {
  if (s.ref == nullptr) null_argument(service);
  return TEXT{reinterpret_cast<const __kesl_char*>(s.ref + kStringUnitsWord), s.ref[kLengthWord]};
}

// Orders two texts by their units, a prefix first: negative, 0 or positive.
inline __kesl_int compare_units(TEXT a, TEXT b) {
  __kesl_int common = a.length < b.length ? a.length : b.length;
  for (__kesl_int i = 0; i < common; ++i)
    if (a.units[i] != b.units[i]) return a.units[i] < b.units[i] ? -1 : 1;
  return a.length == b.length ? 0 : (a.length < b.length ? -1 : 1);
}

// Releases a string argument's count.
inline void give_back(const __kesl_ref_t& s) { release_without_destructor(s.ref); }

// A new string of `length` units (the caller writes them), count 1, its zero unit set.
// A length that cannot be allocated ends the program with "Out of memory".
__kesl_int* new_string(__kesl_int length);
__kesl_ref_t new_string_pair(__kesl_int length);
inline __kesl_char* units_of_block(__kesl_int* block) {
  return reinterpret_cast<__kesl_char*>(block + kStringUnitsWord);
}
// A new string holding a copy of the units.
__kesl_ref_t string_of(const __kesl_char* units, __kesl_int length);
// A new string holding ASCII text.
__kesl_ref_t string_of_ascii(const char* text, __kesl_int length);

// A new array of `count` elements of `element_size` bytes, all zero bytes, with the
// record `type_info`; a negative count ends the program with "Array out of bounds", one
// whose block would not fit with "Out of memory".
__kesl_int* new_array(__kesl_int count, __kesl_int element_size, void** type_info,
                      const SERVICE& service);

inline __kesl_ref_t array_pair(__kesl_int* block) {
  return __kesl_ref_t{block, block + kArrayElementsWord};
}

}  // namespace kesl

#endif  // KESL_RUNTIME_LIBRARY_HPP
