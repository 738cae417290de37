// kesl_runtime_arrays.cpp - the natives of kesl_arrays.kesl: copies and resizes,
// filling, searching and sorting of arrays of the built-in element types and of strings.
//
// Each service is one template over the element type; ELEMENT<T> says how elements of
// that type are compared and counted, and the macros at the end give every element type
// its C names ("__kesl__" + the escaped name + "___" + the parameter type keys).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#pragma pack(push)
#include "kesl_runtime_library.hpp"
#pragma pack(pop)

namespace kesl {
namespace {

// Numbers and bool: compared by value. Reals sort by value with every NaN after every
// number (NaNs equal among themselves), so that the order is strict and weak.
template <typename T>
struct ELEMENT {
  static void retain(const T&) {}
  static void release(const T&) {}
  static void check_value(const T&, const SERVICE&) {}
  static bool same(const T& a, const T& b) { return a == b; }
  static bool before(const T& a, const T& b) {
    if constexpr (std::is_floating_point_v<T>)
      return !std::isnan(a) && (std::isnan(b) || a < b);
    else
      return a < b;
  }
};

// Strings: counted, compared by their units; a null element sorts first and equals no
// string. The value searched for must not be null.
template <>
struct ELEMENT<__kesl_ref_t> {
  static void retain(const __kesl_ref_t& s) { kesl::retain(s); }
  static void release(const __kesl_ref_t& s) { release_without_destructor(s.ref); }
  static void check_value(const __kesl_ref_t& s, const SERVICE& service) {
    if (s.ref == nullptr) null_argument(service);
  }
  static TEXT text(const __kesl_ref_t& s) {
    return TEXT{reinterpret_cast<const __kesl_char*>(s.ref + kStringUnitsWord), s.ref[kLengthWord]};
  }
  static bool same(const __kesl_ref_t& a, const __kesl_ref_t& b) {
    return a.ref != nullptr && b.ref != nullptr && compare_units(text(a), text(b)) == 0;
  }
  static bool before(const __kesl_ref_t& a, const __kesl_ref_t& b) {
    if (a.ref == nullptr || b.ref == nullptr) return a.ref == nullptr && b.ref != nullptr;
    return compare_units(text(a), text(b)) < 0;
  }
};

// The elements of an array argument, which must not be null.
template <typename T>
struct ELEMENTS {
  T* first;
  __kesl_int count;
};

template <typename T>
ELEMENTS<T> elements_of(const __kesl_ref_t& array, const SERVICE& service) {
  if (array.ref == nullptr) null_argument(service);
  return ELEMENTS<T>{static_cast<T*>(array.ptr), array.ref[kLengthWord]};
}

template <typename T>
void check_range(ELEMENTS<T> all, __kesl_int start, __kesl_int end, const SERVICE& service) {
  if (start < 0 || end < start || end > all.count) array_range_fault(service);
}

template <typename T>
__kesl_ref_t copy_of(__kesl_ref_t array, __kesl_int length, const SERVICE& service) {
  ELEMENTS<T> all = elements_of<T>(array, service);
  auto* record = reinterpret_cast<void**>(static_cast<uintptr_t>(array.ref[kTypeInfoWord]));
  __kesl_int* block = new_array(length, sizeof(T), record, service);
  T* copy = reinterpret_cast<T*>(block + kArrayElementsWord);
  __kesl_int kept = std::min(length, all.count);
  for (__kesl_int i = 0; i < kept; ++i) {
    ELEMENT<T>::retain(all.first[i]);
    copy[i] = all.first[i];
  }
  release(array);
  return array_pair(block);
}

template <typename T>
void fill_range(ELEMENTS<T> all, __kesl_int start, __kesl_int end, const T& value) {
  for (__kesl_int i = start; i < end; ++i) {
    // Counted first: the element released may be the value's last other holder.
    ELEMENT<T>::retain(value);
    ELEMENT<T>::release(all.first[i]);
    all.first[i] = value;
  }
}

template <typename T>
void fill(__kesl_ref_t array, __kesl_int start, __kesl_int end, T value, bool whole,
          const SERVICE& service) {
  ELEMENTS<T> all = elements_of<T>(array, service);
  if (whole) end = all.count;
  check_range(all, start, end, service);
  fill_range(all, start, end, value);
  ELEMENT<T>::release(value);
  release(array);
}

template <typename T>
__kesl_int index_of(__kesl_ref_t array, T value, __kesl_int start, const SERVICE& service) {
  ELEMENTS<T> all = elements_of<T>(array, service);
  ELEMENT<T>::check_value(value, service);
  __kesl_int found = -1;
  for (__kesl_int i = std::max(start, 0); i < all.count; ++i) {
    if (ELEMENT<T>::same(all.first[i], value)) {
      found = i;
      break;
    }
  }
  ELEMENT<T>::release(value);
  release(array);
  return found;
}

template <typename T>
void sort(__kesl_ref_t array, const SERVICE& service) {
  ELEMENTS<T> all = elements_of<T>(array, service);
  std::stable_sort(all.first, all.first + all.count, ELEMENT<T>::before);
  release(array);
}

template <typename T>
__kesl_int binary_search(__kesl_ref_t array, T value, const SERVICE& service) {
  ELEMENTS<T> all = elements_of<T>(array, service);
  ELEMENT<T>::check_value(value, service);
  T* end = all.first + all.count;
  T* at = std::lower_bound(all.first, end, value, ELEMENT<T>::before);
  auto index = static_cast<__kesl_int>(at - all.first);
  __kesl_int result = at != end && !ELEMENT<T>::before(value, *at) ? index : -index - 1;
  ELEMENT<T>::release(value);
  release(array);
  return result;
}

}  // namespace
}  // namespace kesl

// Every array service of one element type, under the type's key in C names.
#define KESL_ARRAY_SERVICES(KEY, T)                                                    \
  __kesl_ref_t __kesl__copy__of___##KEY##_a___int(__kesl_ref_t a, __kesl_int length) { \
    return kesl::copy_of<T>(a, length, KESL_SERVICE);                                  \
  }                                                                                    \
  void __kesl__fill___##KEY##_a___##KEY(__kesl_ref_t a, T x) {                         \
    kesl::fill<T>(a, 0, 0, x, true, KESL_SERVICE);                                     \
  }                                                                                    \
  void __kesl__fill___##KEY##_a___int___int___##KEY(__kesl_ref_t a, __kesl_int start,  \
                                                    __kesl_int end, T x) {             \
    kesl::fill<T>(a, start, end, x, false, KESL_SERVICE);                              \
  }                                                                                    \
  __kesl_int __kesl__index__of___##KEY##_a___##KEY##___int(__kesl_ref_t a, T x,        \
                                                           __kesl_int start) {         \
    return kesl::index_of<T>(a, x, start, KESL_SERVICE);                               \
  }

#define KESL_SORT_SERVICES(KEY, T)                                                  \
  void __kesl__sort___##KEY##_a(__kesl_ref_t a) { kesl::sort<T>(a, KESL_SERVICE); } \
  __kesl_int __kesl__binary__search___##KEY##_a___##KEY(__kesl_ref_t a, T x) {      \
    return kesl::binary_search<T>(a, x, KESL_SERVICE);                              \
  }

extern "C" {

KESL_ARRAY_SERVICES(bool, __kesl_bool)
KESL_ARRAY_SERVICES(char, __kesl_char)
KESL_ARRAY_SERVICES(sbyte, __kesl_sbyte)
KESL_ARRAY_SERVICES(byte, __kesl_byte)
KESL_ARRAY_SERVICES(short, __kesl_short)
KESL_ARRAY_SERVICES(ushort, __kesl_ushort)
KESL_ARRAY_SERVICES(int, __kesl_int)
KESL_ARRAY_SERVICES(uint, __kesl_uint)
KESL_ARRAY_SERVICES(long, __kesl_long)
KESL_ARRAY_SERVICES(ulong, __kesl_ulong)
KESL_ARRAY_SERVICES(float, __kesl_float)
KESL_ARRAY_SERVICES(double, __kesl_double)
KESL_ARRAY_SERVICES(string, __kesl_ref_t)

KESL_SORT_SERVICES(char, __kesl_char)
KESL_SORT_SERVICES(sbyte, __kesl_sbyte)
KESL_SORT_SERVICES(byte, __kesl_byte)
KESL_SORT_SERVICES(short, __kesl_short)
KESL_SORT_SERVICES(ushort, __kesl_ushort)
KESL_SORT_SERVICES(int, __kesl_int)
KESL_SORT_SERVICES(uint, __kesl_uint)
KESL_SORT_SERVICES(long, __kesl_long)
KESL_SORT_SERVICES(ulong, __kesl_ulong)
KESL_SORT_SERVICES(float, __kesl_float)
KESL_SORT_SERVICES(double, __kesl_double)
KESL_SORT_SERVICES(string, __kesl_ref_t)

}  // extern "C"
