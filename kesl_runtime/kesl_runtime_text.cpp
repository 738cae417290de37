// kesl_runtime_text.cpp - the natives of kesl_text.kesl that make, search and compare
// strings, and the builder's appends. Strings are sequences of UTF-16 units; nothing
// here reads them as code points, so a surrogate pair is two units like any others.
//
// Service names follow the compiler's C naming: "__kesl__" + the escaped name (every
// "_" doubled) + "___" + the key of each parameter type.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#pragma pack(push)
#include "kesl_runtime_library.hpp"
#pragma pack(pop)

namespace kesl {
namespace {

// The records of the arrays these natives make. A char[] holds nothing to release; a
// string[] releases its strings from the last to the first, as generated code's arrays
// of references are destroyed.
void destroy_nothing(void*) {}

// Runs on a pointer to the array's reference pair. Each string goes through
// release_without_destructor because a string holds no references of its own, so there is nothing
// further to destroy.
void destroy_string_array(void* pair) {
  __kesl_int* block = static_cast<__kesl_ref_t*>(pair)->ref;
  auto* elements = reinterpret_cast<__kesl_ref_t*>(block + kArrayElementsWord);
  // The length word is lowered before its string is released, so it tells at each moment how many
  // elements are still held. An array of three releases elements 2, 1 and 0 and ends with length
  // 0; an empty one releases nothing.
  while (block[kLengthWord] > 0) {
    --block[kLengthWord];
    release_without_destructor(elements[block[kLengthWord]].ref);
  }
}

const char kCharArrayName[] = "char[]";
const char kStringArrayName[] = "string[]";
// A record holds the type's name in its first word and the destructor in its second; this order is
// part of the layout and must be kept. The casts are there because the record is a plain array of
// untyped pointers.
void* g_char_array_record[] = {const_cast<char*>(kCharArrayName),
                               reinterpret_cast<void*>(&destroy_nothing)};
void* g_string_array_record[] = {const_cast<char*>(kStringArrayName),
                                 reinterpret_cast<void*>(&destroy_string_array)};

// Must equal the size of __kesl_ref_t, two 32-bit pointers, because the elements are read and
// written through that type.
constexpr __kesl_int kPairSize = 8;
constexpr __kesl_int kUnitSize = 2;
// The most units a char[] or string may hold.
constexpr int64_t kLargestText = (INT32_MAX - 18) / 2;

// A result length summed from the parts: more than any string can hold is "Out of memory".
__kesl_int checked_length(int64_t length) {
  // The limit keeps the byte size of a string block, 18 + 2 * n, within a 32-bit int: for n =
  // 1073741814 it is 2147483646. The sum has to arrive as 64 bits, since a 32-bit sum could wrap
  // before it is tested.
  if (length > kLargestText) out_of_memory(KESL_HERE);
  return static_cast<__kesl_int>(length);
}

// The elements of a string[] argument, which must not be null, nor any of its strings.
struct PARTS {
  const __kesl_ref_t* pairs;
  __kesl_int count;
};

// Checks every string up front, so that the later passes can read the length words and units
// without testing for null.
PARTS parts_of(const __kesl_ref_t& array, const SERVICE& service) {
  if (array.ref == nullptr) null_argument(service);
  // The length is read straight after the null check, so null_argument must not return.
  PARTS parts{static_cast<const __kesl_ref_t*>(array.ptr), array.ref[kLengthWord]};
  for (__kesl_int i = 0; i < parts.count; ++i)
    if (parts.pairs[i].ref == nullptr) null_argument(service, "a string of the array is null");
  return parts;
}

// Returns the place just after the copied units, which lets calls be chained. An empty text skips
// the copy, so its pointer may be null, as in the separator that the plain concat passes.
__kesl_char* write_text(__kesl_char* out, TEXT text) {
  if (text.length > 0) std::memcpy(out, text.units, sizeof(__kesl_char) * text.length);
  return out + text.length;
}

// Reads the block directly without a null test; the pair must have passed parts_of first.
TEXT text_of_pair(const __kesl_ref_t& pair) {
  return TEXT{reinterpret_cast<const __kesl_char*>(pair.ref + kStringUnitsWord),
              pair.ref[kLengthWord]};
}

// The parts joined, with `separator` between them.
__kesl_ref_t joined(PARTS parts, TEXT separator) {
  // There is one separator fewer than there are parts, and the test for zero parts keeps the
  // product from going negative. Three parts of 2 units with a separator of 1 unit need 2 + 6 = 8
  // units.
  int64_t length = parts.count > 0 ? int64_t{separator.length} * (parts.count - 1) : 0;
  for (__kesl_int i = 0; i < parts.count; ++i) length += parts.pairs[i].ref[kLengthWord];
  __kesl_int* block = new_string(checked_length(length));
  __kesl_char* out = units_of_block(block);
  for (__kesl_int i = 0; i < parts.count; ++i) {
    if (i > 0) out = write_text(out, separator);
    out = write_text(out, text_of_pair(parts.pairs[i]));
  }
  return string_pair(block);
}

// Knuth-Morris-Pratt search for one needle: linear in the text and the needle, however
// they repeat. Forward finds the first occurrence at or after a start; backward the last
// one starting at or before a start, by the same table over the reversed needle.
class NEEDLE {
 public:
  NEEDLE(TEXT needle, bool backward) : needle_(needle), backward_(backward) {
    // fail_[n] is the length of the longest proper prefix of the first n needle units that is also
    // their suffix. For "abab" the table is 0, 0, 0, 1, 2. The extra entry gives the empty prefix
    // a place, so the index is a count of matched units.
    fail_.assign(static_cast<size_t>(needle.length) + 1, 0);
    __kesl_int k = 0;
    // Starts at 1 because a single unit has no proper prefix to reuse. At the top of each round k
    // is the value for the first i units; it is shortened through the table until the next unit
    // extends it.
    for (__kesl_int i = 1; i < needle.length; ++i) {
      while (k > 0 && unit(i) != unit(k)) k = fail_[k];
      if (unit(i) == unit(k)) ++k;
      fail_[i + 1] = k;
    }
  }

  // Forward: the index of the first match at or after `from`, or -1.
  __kesl_int find(TEXT text, __kesl_int from) const {
    // Needs a `from` of 0 or more, which the callers ensure. A `from` past the end is allowed and
    // finds nothing.
    __kesl_int m = needle_.length;
    // An empty needle matches at every position up to and including the end of the text. Without
    // this case needle_.units[0] would be read from an empty needle.
    if (m == 0) return from <= text.length ? from : -1;
    __kesl_int k = 0;
    // k is the number of needle units matched so far, and i never moves back. Searching "aab" in
    // "aaab", the mismatch at i = 2 lowers k from 2 to 1, the same unit raises it to 2 again, and
    // i = 3 completes the match, giving 3 - 3 + 1 = 1.
    for (__kesl_int i = from; i < text.length; ++i) {
      while (k > 0 && text.units[i] != needle_.units[k]) k = fail_[k];
      if (text.units[i] == needle_.units[k]) ++k;
      if (k == m) return i - m + 1;
    }
    return -1;
  }

  // Backward: the index of the last match that starts at or before `last_start`, or -1.
  __kesl_int find_last(TEXT text, __kesl_int last_start) const {
    __kesl_int m = needle_.length;
    // No match can start later than this, so any large start means "from the end". A needle longer
    // than the text makes the value negative and ends in -1 on the next line.
    if (last_start > text.length - m) last_start = text.length - m;
    if (last_start < 0) return -1;
    if (m == 0) return last_start;
    // Here k counts units matched from the end of the needle, so a full match ends on its first
    // unit and i is already the index to return. For "ab" in "abcab" with start 10, the start
    // becomes 3, the scan begins at 4, and k reaches 2 at i = 3.
    __kesl_int k = 0;
    // Scans the text from the end of the last possible match towards its beginning.
    for (__kesl_int i = last_start + m - 1; i >= 0; --i) {
      while (k > 0 && text.units[i] != unit(k)) k = fail_[k];
      if (text.units[i] == unit(k)) ++k;
      if (k == m) return i;
    }
    return -1;
  }

 private:
  // The k-th unit of the needle in its search direction.
  __kesl_char unit(__kesl_int k) const {
    return backward_ ? needle_.units[needle_.length - 1 - k] : needle_.units[k];
  }

  // Only a view: the needle's string may be given back only after the last search.
  TEXT needle_;
  // Fixes the direction of the table. find compares in forward order and needs false here;
  // find_last needs true.
  bool backward_;
  std::vector<__kesl_int> fail_;
};

// A string[] of the parts of `text` between the separators that `next` finds:
// next(from) gives the index of the next separator at or after `from`, or -1.
template <typename NEXT>
__kesl_ref_t split_text(TEXT text, __kesl_int separator_length, NEXT next, const SERVICE& service) {
  // There is one part more than there are separators, so an empty text gives one empty string, and
  // "a,b," split at the comma gives "a", "b" and "".
  __kesl_int count = 1;
  for (__kesl_int at = next(0); at >= 0; at = next(at + separator_length)) ++count;
  __kesl_int* block = new_array(count, kPairSize, g_string_array_record, service);
  auto* elements = reinterpret_cast<__kesl_ref_t*>(block + kArrayElementsWord);
  __kesl_int start = 0;
  for (__kesl_int k = 0; k < count; ++k) {
    // The last part has no separator after it and runs to the end of the text; asking `next` there
    // would give -1.
    __kesl_int at = k + 1 < count ? next(start) : text.length;
    elements[k] = string_of(text.units + start, at - start);
    // After the last part this lies beyond the text, but the loop ends before it is used.
    start = at + separator_length;
  }
  return array_pair(block);
}

// Six ASCII characters only; other Unicode spaces, such as U+00A0, are not blank here.
bool is_blank(__kesl_char unit) {
  return unit == ' ' || unit == '\t' || unit == '\n' || unit == '\r' || unit == '\v' ||
         unit == '\f';
}

__kesl_ref_t trimmed(const __kesl_ref_t& s, bool start, bool end, const SERVICE& service) {
  TEXT text = text_of(s, service);
  // The result is the range from first up to but not including last. Both loops stop when the two
  // meet, so a text of blanks alone becomes the empty string.
  __kesl_int first = 0;
  __kesl_int last = text.length;
  if (start)
    while (first < last && is_blank(text.units[first])) ++first;
  if (end)
    while (last > first && is_blank(text.units[last - 1])) --last;
  // Made before `s` is given back, because `text` points at units that may go with it.
  __kesl_ref_t result = string_of(text.units + first, last - first);
  give_back(s);
  return result;
}

// ASCII letters moved by `shift` between `low` and `high`; every other unit, the
// halves of surrogate pairs among them, stays as it is.
__kesl_ref_t case_changed(const __kesl_ref_t& s, __kesl_char low, __kesl_char high, int shift,
                          const SERVICE& service) {
  TEXT text = text_of(s, service);
  __kesl_int* block = new_string(text.length);
  __kesl_char* out = units_of_block(block);
  for (__kesl_int i = 0; i < text.length; ++i) {
    // The range test is on single units. For upper case, 'q' is 113 and the shift -32, which gives
    // 81, 'Q'; the length never changes.
    __kesl_char unit = text.units[i];
    out[i] = unit >= low && unit <= high ? static_cast<__kesl_char>(unit + shift) : unit;
  }
  give_back(s);
  return string_pair(block);
}

// The builder's buffer: grown to hold `extra` more units after `count`, doubling.
__kesl_char* room_for(__kesl_ref_t* units, __kesl_int* count, int64_t extra,
                      const SERVICE& service) {
  if (units->ref == nullptr) null_argument(service);
  __kesl_int capacity = units->ref[kLengthWord];
  // With the count between 0 and the capacity, the copy below stays inside the old array and the
  // returned pointer inside the current one.
  if (*count < 0 || *count > capacity) array_range_fault(service, "the count is outside the array");
  int64_t needed = int64_t{*count} + extra;
  if (needed > capacity) {
    // Takes the larger of the need and twice the capacity, then at least 16 and at most
    // kLargestText. An empty buffer gaining 1 unit grows to 16, a full one of 16 gaining 1 grows
    // to 32, and one of 16 gaining 40 grows to 56.
    int64_t grown = std::max<int64_t>(needed, int64_t{capacity} * 2);
    grown = std::min<int64_t>(std::max<int64_t>(grown, 16), kLargestText);
    // Can hold only when the cap cut the size below the need.
    if (needed > grown) out_of_memory(KESL_HERE);
    // The new array takes over the record of the old one, so it keeps the type and destructor the
    // caller's array had.
    auto* record = reinterpret_cast<void**>(static_cast<uintptr_t>(units->ref[kTypeInfoWord]));
    __kesl_int* block = new_array(static_cast<__kesl_int>(grown), kUnitSize, record, service);
    // Only the units in use are copied. The old array is released after this, since releasing it
    // may free the units being read.
    std::memcpy(block + kArrayElementsWord, units->ptr, sizeof(__kesl_char) * *count);
    release(*units);
    *units = array_pair(block);
  }
  return static_cast<__kesl_char*>(units->ptr) + *count;
}

}  // namespace
}  // namespace kesl

using kesl::TEXT;

extern "C" {

__kesl_ref_t __kesl__concat___string___string(__kesl_ref_t a, __kesl_ref_t b) {
  TEXT first = kesl::text_of(a, KESL_SERVICE);
  TEXT second = kesl::text_of(b, KESL_SERVICE);
  // One operand is widened first, so that the sum of two int lengths is formed in 64 bits.
  __kesl_int* block = kesl::new_string(kesl::checked_length(int64_t{first.length} + second.length));
  kesl::write_text(kesl::write_text(kesl::units_of_block(block), first), second);
  // Each argument carries its own count, so both are given back even when they are the same
  // string.
  kesl::give_back(a);
  kesl::give_back(b);
  return kesl::string_pair(block);
}

__kesl_ref_t __kesl__concat___string_a(__kesl_ref_t parts) {
  __kesl_ref_t result = kesl::joined(kesl::parts_of(parts, KESL_SERVICE), TEXT{nullptr, 0});
  // The array is released with its destructor, which takes care of its strings; that must wait
  // until they have been copied.
  kesl::release(parts);
  return result;
}

__kesl_ref_t __kesl__join___string_a___string(__kesl_ref_t parts, __kesl_ref_t separator) {
  kesl::PARTS all = kesl::parts_of(parts, KESL_SERVICE);
  __kesl_ref_t result = kesl::joined(all, kesl::text_of(separator, KESL_SERVICE));
  kesl::release(parts);
  kesl::give_back(separator);
  return result;
}

__kesl_ref_t __kesl__repeated___string___int(__kesl_ref_t s, __kesl_int count) {
  TEXT text = kesl::text_of(s, KESL_SERVICE);
  // Checked before the length is computed: a negative product would pass checked_length, which
  // tests only the upper limit.
  if (count < 0) kesl::string_range_fault(KESL_SERVICE, "the count is negative");
  __kesl_int* block = kesl::new_string(kesl::checked_length(int64_t{text.length} * count));
  __kesl_char* out = kesl::units_of_block(block);
  for (__kesl_int k = 0; k < count; ++k) out = kesl::write_text(out, text);
  kesl::give_back(s);
  return kesl::string_pair(block);
}

__kesl_ref_t __kesl__substring___string___int___int(__kesl_ref_t s, __kesl_int start,
                                                    __kesl_int end) {
  TEXT text = kesl::text_of(s, KESL_SERVICE);
  // `end` is exclusive, and the three tests together give 0 <= start <= end <= length. An empty
  // range is valid, even at the very end of the text.
  if (start < 0 || end < start || end > text.length) kesl::string_range_fault(KESL_SERVICE);
  __kesl_ref_t result = kesl::string_of(text.units + start, end - start);
  kesl::give_back(s);
  return result;
}

__kesl_ref_t __kesl__from__chars___char_a___int___int(__kesl_ref_t units, __kesl_int start,
                                                      __kesl_int end) {
  if (units.ref == nullptr) kesl::null_argument(KESL_SERVICE);
  // The same half-open range rule as for substring, measured against the array's length word.
  if (start < 0 || end < start || end > units.ref[kesl::kLengthWord])
    kesl::array_range_fault(KESL_SERVICE);
  __kesl_ref_t result =
      kesl::string_of(static_cast<const __kesl_char*>(units.ptr) + start, end - start);
  kesl::release(units);
  return result;
}

__kesl_ref_t __kesl__to__chars___string(__kesl_ref_t s) {
  TEXT text = kesl::text_of(s, KESL_SERVICE);
  __kesl_int* block =
      kesl::new_array(text.length, kesl::kUnitSize, kesl::g_char_array_record, KESL_SERVICE);
  kesl::write_text(reinterpret_cast<__kesl_char*>(block + kesl::kArrayElementsWord), text);
  kesl::give_back(s);
  return kesl::array_pair(block);
}

__kesl_int __kesl__index__of___string___char___int(__kesl_ref_t s, __kesl_char c,
                                                   __kesl_int start) {
  TEXT text = kesl::text_of(s, KESL_SERVICE);
  __kesl_int found = -1;
  // A negative start searches from the beginning; one past the end skips the loop and leaves -1.
  for (__kesl_int i = std::max(start, 0); i < text.length; ++i) {
    if (text.units[i] == c) {
      found = i;
      break;
    }
  }
  kesl::give_back(s);
  return found;
}

__kesl_int __kesl__last__index__of___string___char___int(__kesl_ref_t s, __kesl_char c,
                                                         __kesl_int start) {
  TEXT text = kesl::text_of(s, KESL_SERVICE);
  __kesl_int found = -1;
  // A start past the end is lowered to the last unit. For an empty text that is -1, so the loop
  // does not run.
  for (__kesl_int i = std::min(start, text.length - 1); i >= 0; --i) {
    if (text.units[i] == c) {
      found = i;
      break;
    }
  }
  kesl::give_back(s);
  return found;
}

__kesl_int __kesl__index__of___string___string___int(__kesl_ref_t s, __kesl_ref_t needle,
                                                     __kesl_int start) {
  TEXT text = kesl::text_of(s, KESL_SERVICE);
  TEXT wanted = kesl::text_of(needle, KESL_SERVICE);
  // The start is raised to 0 because find would otherwise index before the text.
  __kesl_int found = kesl::NEEDLE(wanted, false).find(text, std::max(start, 0));
  kesl::give_back(s);
  kesl::give_back(needle);
  return found;
}

__kesl_int __kesl__last__index__of___string___string___int(__kesl_ref_t s, __kesl_ref_t needle,
                                                           __kesl_int start) {
  TEXT text = kesl::text_of(s, KESL_SERVICE);
  TEXT wanted = kesl::text_of(needle, KESL_SERVICE);
  // The start needs no adjusting here: find_last lowers one that is too large and returns -1 for a
  // negative one.
  __kesl_int found = kesl::NEEDLE(wanted, true).find_last(text, start);
  kesl::give_back(s);
  kesl::give_back(needle);
  return found;
}

__kesl_bool __kesl__starts__with___string___string(__kesl_ref_t s, __kesl_ref_t prefix) {
  TEXT text = kesl::text_of(s, KESL_SERVICE);
  TEXT start = kesl::text_of(prefix, KESL_SERVICE);
  // The length test comes first and keeps the comparison from reading past the end of the shorter
  // text.
  bool result = start.length <= text.length &&
                std::equal(start.units, start.units + start.length, text.units);
  kesl::give_back(s);
  kesl::give_back(prefix);
  return result;
}

__kesl_bool __kesl__ends__with___string___string(__kesl_ref_t s, __kesl_ref_t suffix) {
  TEXT text = kesl::text_of(s, KESL_SERVICE);
  TEXT end = kesl::text_of(suffix, KESL_SERVICE);
  bool result = end.length <= text.length && std::equal(end.units, end.units + end.length,
                                                        text.units + (text.length - end.length));
  kesl::give_back(s);
  kesl::give_back(suffix);
  return result;
}

__kesl_bool __kesl__equals___string___string(__kesl_ref_t a, __kesl_ref_t b) {
  TEXT first = kesl::text_of(a, KESL_SERVICE);
  TEXT second = kesl::text_of(b, KESL_SERVICE);
  bool result = first.length == second.length &&
                std::equal(first.units, first.units + first.length, second.units);
  kesl::give_back(a);
  kesl::give_back(b);
  return result;
}

__kesl_int __kesl__compare___string___string(__kesl_ref_t a, __kesl_ref_t b) {
  TEXT first = kesl::text_of(a, KESL_SERVICE);
  TEXT second = kesl::text_of(b, KESL_SERVICE);
  __kesl_int result = kesl::compare_units(first, second);
  kesl::give_back(a);
  kesl::give_back(b);
  return result;
}

__kesl_ref_t __kesl__trim___string(__kesl_ref_t s) {
  return kesl::trimmed(s, true, true, KESL_SERVICE);
}
__kesl_ref_t __kesl__trim__start___string(__kesl_ref_t s) {
  return kesl::trimmed(s, true, false, KESL_SERVICE);
}
__kesl_ref_t __kesl__trim__end___string(__kesl_ref_t s) {
  return kesl::trimmed(s, false, true, KESL_SERVICE);
}

__kesl_ref_t __kesl__to__upper___string(__kesl_ref_t s) {
  return kesl::case_changed(s, 'a', 'z', 'A' - 'a', KESL_SERVICE);
}
__kesl_ref_t __kesl__to__lower___string(__kesl_ref_t s) {
  return kesl::case_changed(s, 'A', 'Z', 'a' - 'A', KESL_SERVICE);
}

__kesl_ref_t __kesl__split___string___char(__kesl_ref_t s, __kesl_char separator) {
  TEXT text = kesl::text_of(s, KESL_SERVICE);
  __kesl_ref_t result = kesl::split_text(
      text, 1,
      [&](__kesl_int from) -> __kesl_int {
        const __kesl_char* end = text.units + text.length;
        // `from` may equal the length, after a separator that ends the text; the range is then
        // empty and the answer -1.
        const __kesl_char* at = std::find(text.units + from, end, separator);
        return at == end ? -1 : static_cast<__kesl_int>(at - text.units);
      },
      KESL_SERVICE);
  kesl::give_back(s);
  return result;
}

__kesl_ref_t __kesl__split___string___string(__kesl_ref_t s, __kesl_ref_t separator) {
  TEXT text = kesl::text_of(s, KESL_SERVICE);
  TEXT between = kesl::text_of(separator, KESL_SERVICE);
  // An empty needle is found exactly where the search starts, so the counting loop in split_text
  // would never move on.
  if (between.length == 0) kesl::string_range_fault(KESL_SERVICE, "the separator is empty");
  // Built once and shared by all the searches, so the table is computed a single time.
  kesl::NEEDLE needle(between, false);
  __kesl_ref_t result = kesl::split_text(
      text, between.length, [&](__kesl_int from) { return needle.find(text, from); }, KESL_SERVICE);
  kesl::give_back(s);
  kesl::give_back(separator);
  return result;
}

__kesl_ref_t __kesl__replace___string___string___string(__kesl_ref_t s, __kesl_ref_t old_text,
                                                        __kesl_ref_t new_text) {
  TEXT text = kesl::text_of(s, KESL_SERVICE);
  TEXT from = kesl::text_of(old_text, KESL_SERVICE);
  TEXT to = kesl::text_of(new_text, KESL_SERVICE);
  // An empty match would not advance the loops below.
  if (from.length == 0) kesl::string_range_fault(KESL_SERVICE, "the text to replace is empty");
  kesl::NEEDLE needle(from, false);
  int64_t matches = 0;
  // Each search resumes after the whole match, so matches do not overlap. Replacing "aa" by "b" in
  // "aaa" counts one match, and the length is 3 + 1 * (1 - 2) = 2, the text "ba".
  for (__kesl_int at = needle.find(text, 0); at >= 0; at = needle.find(text, at + from.length))
    ++matches;
  __kesl_int* block =
      kesl::new_string(kesl::checked_length(text.length + matches * (to.length - from.length)));
  __kesl_char* out = kesl::units_of_block(block);
  __kesl_int start = 0;
  // Repeats the same searches as the count above; the two loops must stay alike, or the units
  // written would not fit the length allocated.
  for (__kesl_int at = needle.find(text, 0); at >= 0; at = needle.find(text, at + from.length)) {
    out = kesl::write_text(out, TEXT{text.units + start, at - start});
    out = kesl::write_text(out, to);
    start = at + from.length;
  }
  // Copies what follows the last match, or the whole text when there was none.
  kesl::write_text(out, TEXT{text.units + start, text.length - start});
  kesl::give_back(s);
  kesl::give_back(old_text);
  kesl::give_back(new_text);
  return kesl::string_pair(block);
}

__kesl_ref_t __kesl__replace___string___char___char(__kesl_ref_t s, __kesl_char old_unit,
                                                    __kesl_char new_unit) {
  TEXT text = kesl::text_of(s, KESL_SERVICE);
  __kesl_int* block = kesl::new_string(text.length);
  std::replace_copy(text.units, text.units + text.length, kesl::units_of_block(block), old_unit,
                    new_unit);
  kesl::give_back(s);
  return kesl::string_pair(block);
}

void __kesl__append__units___char_ra___int_r___string(__kesl_ref_t* units, __kesl_int* count,
                                                      __kesl_ref_t s) {
  TEXT text = kesl::text_of(s, KESL_SERVICE);
  // room_for must see the old count, as it returns the place at that count; the count is advanced
  // only once the units are written.
  kesl::write_text(kesl::room_for(units, count, text.length, KESL_SERVICE), text);
  *count += text.length;
  kesl::give_back(s);
}

void __kesl__append__unit___char_ra___int_r___char(__kesl_ref_t* units, __kesl_int* count,
                                                   __kesl_char c) {
  *kesl::room_for(units, count, 1, KESL_SERVICE) = c;
  *count += 1;
}

void __kesl__append__number___char_ra___int_r___long(__kesl_ref_t* units, __kesl_int* count,
                                                     __kesl_long x) {
  // The largest magnitude, 2^63, has 19 digits; the sign is not stored here.
  char digits[20];
  int length = 0;
  // Through unsigned, so the most negative value has its digits too.
  uint64_t magnitude = x < 0 ? 0u - static_cast<uint64_t>(x) : static_cast<uint64_t>(x);
  // The digits come out lowest first, and the loop runs at least once so that 0 gives "0".
  do {
    digits[length++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  // Room for the sign is requested together with the digits. For -42 the digits are held as '2',
  // '4', room is made for 3 units, and '-', '4', '2' are written.
  __kesl_char* out = kesl::room_for(units, count, length + (x < 0 ? 1 : 0), KESL_SERVICE);
  if (x < 0) *out++ = '-';
  for (int i = 0; i < length; ++i) out[i] = static_cast<__kesl_char>(digits[length - 1 - i]);
  *count += length + (x < 0 ? 1 : 0);
}

}  // extern "C"
