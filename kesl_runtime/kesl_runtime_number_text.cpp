// kesl_runtime_number_text.cpp - the natives of kesl_text.kesl that turn numbers into
// text and text into numbers.
//
// Reals are written as print writes them (printf's %f: six decimals, "nan", "-nan",
// "inf", "-inf"), so that text(x) and print(x) always agree. Parsing accepts only
// ASCII digits, signs, a point and an exponent: no blanks, no hexadecimal, no "inf".
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#pragma pack(push)
#include "kesl_runtime_library.hpp"
#pragma pack(pop)

namespace kesl {
namespace {

// printf's %f of a double is at most 309 digits before the point, the point, the sign
// and the decimals; 100 decimals at most are asked for.
constexpr int kLargestDecimals = 100;
constexpr size_t kRealTextSize = 320 + kLargestDecimals;

__kesl_ref_t real_text(double value, int decimals) {
  char buffer[kRealTextSize];
  int length = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return string_of_ascii(buffer, length);
}

int checked_decimals(__kesl_int decimals, const SERVICE& service) {
  if (decimals < 0 || decimals > kLargestDecimals)
    string_range_fault(service, "the count of decimals is outside 0 to 100");
  return decimals;
}

// An optional sign and at least one decimal digit, nothing else, of at most `limit` in
// magnitude (the limit of a negative value is one more than of a positive one).
bool parse_integer(TEXT text, uint64_t positive_limit, int64_t& value) {
  __kesl_int i = 0;
  bool negative = false;
  if (i < text.length && (text.units[i] == '-' || text.units[i] == '+')) {
    negative = text.units[i] == '-';
    ++i;
  }
  if (i == text.length) return false;
  uint64_t limit = negative ? positive_limit + 1 : positive_limit;
  uint64_t magnitude = 0;
  for (; i < text.length; ++i) {
    __kesl_char unit = text.units[i];
    if (unit < '0' || unit > '9') return false;
    unsigned digit = unit - '0';
    if (magnitude > (limit - digit) / 10) return false;
    magnitude = magnitude * 10 + digit;
  }
  value = negative ? static_cast<int64_t>(0u - magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

bool is_digit(__kesl_char unit) { return unit >= '0' && unit <= '9'; }

// The real's grammar checked unit by unit; its ASCII copy in `ascii` for strtod.
bool real_syntax(TEXT text, std::string& ascii) {
  __kesl_int i = 0;
  auto digits = [&]() {
    __kesl_int first = i;
    while (i < text.length && is_digit(text.units[i])) ++i;
    return i - first;
  };
  if (i < text.length && (text.units[i] == '-' || text.units[i] == '+')) ++i;
  __kesl_int mantissa = digits();
  if (i < text.length && text.units[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (i < text.length && (text.units[i] == 'e' || text.units[i] == 'E')) {
    ++i;
    if (i < text.length && (text.units[i] == '-' || text.units[i] == '+')) ++i;
    if (digits() == 0) return false;
  }
  if (i != text.length) return false;
  ascii.assign(text.units, text.units + text.length);
  return true;
}

}  // namespace
}  // namespace kesl

using kesl::TEXT;

extern "C" {

__kesl_ref_t __kesl__text___int(__kesl_int x) {
  char buffer[16];
  return kesl::string_of_ascii(buffer, std::snprintf(buffer, sizeof buffer, "%d", x));
}

__kesl_ref_t __kesl__text___uint(__kesl_uint x) {
  char buffer[16];
  return kesl::string_of_ascii(buffer, std::snprintf(buffer, sizeof buffer, "%u", x));
}

__kesl_ref_t __kesl__text___long(__kesl_long x) {
  char buffer[24];
  return kesl::string_of_ascii(
      buffer, std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(x)));
}

__kesl_ref_t __kesl__text___ulong(__kesl_ulong x) {
  char buffer[24];
  return kesl::string_of_ascii(
      buffer, std::snprintf(buffer, sizeof buffer, "%llu", static_cast<unsigned long long>(x)));
}

__kesl_ref_t __kesl__text___float(__kesl_float x) {
  return kesl::real_text(static_cast<double>(x), 6);
}
__kesl_ref_t __kesl__text___double(__kesl_double x) { return kesl::real_text(x, 6); }

__kesl_ref_t __kesl__text___float___int(__kesl_float x, __kesl_int decimals) {
  return kesl::real_text(static_cast<double>(x), kesl::checked_decimals(decimals, KESL_SERVICE));
}
__kesl_ref_t __kesl__text___double___int(__kesl_double x, __kesl_int decimals) {
  return kesl::real_text(x, kesl::checked_decimals(decimals, KESL_SERVICE));
}

__kesl_ref_t __kesl__text___char(__kesl_char x) { return kesl::string_of(&x, 1); }

__kesl_int __kesl__parse__int___string___bool_r(__kesl_ref_t s, __kesl_bool* ok) {
  TEXT text = kesl::text_of(s, KESL_SERVICE);
  int64_t value = 0;
  bool parsed = kesl::parse_integer(text, INT32_MAX, value);
  *ok = parsed;
  kesl::give_back(s);
  return parsed ? static_cast<__kesl_int>(value) : 0;
}

__kesl_long __kesl__parse__long___string___bool_r(__kesl_ref_t s, __kesl_bool* ok) {
  TEXT text = kesl::text_of(s, KESL_SERVICE);
  int64_t value = 0;
  bool parsed = kesl::parse_integer(text, INT64_MAX, value);
  *ok = parsed;
  kesl::give_back(s);
  return parsed ? value : 0;
}

__kesl_double __kesl__parse__double___string___bool_r(__kesl_ref_t s, __kesl_bool* ok) {
  TEXT text = kesl::text_of(s, KESL_SERVICE);
  std::string ascii;
  double value = 0.0;
  bool parsed = kesl::real_syntax(text, ascii);
  if (parsed) {
    errno = 0;
    value = std::strtod(ascii.c_str(), nullptr);
    // Only an overflow fails: a value too small for a double rounds to 0 or a subnormal.
    if (errno == ERANGE && std::isinf(value)) parsed = false;
  }
  *ok = parsed;
  kesl::give_back(s);
  return parsed ? value : 0.0;
}

}  // extern "C"
