// libFuzzer target over the text library's natives: the parse functions, split, join,
// replace and the searches, each checked against a plain model written here (naive
// searches over std::u16string, a regular expression for the number grammar). The
// natives run in a 32-bit build of the runtime sources, as programs run them.
//
// Input: byte 0 picks the separator's length (0-3), the next bytes the separator, the
// replacement and the text; bytes map to a small alphabet of units (digits, signs,
// the point, 'e', separators, a blank and both halves of a surrogate pair) so that
// numbers and matches are frequent.
//
// Run with -max_len=512 or so: longer texts find nothing new and cost the most.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#pragma pack(push)
#include "kesl_runtime_library.hpp"
#pragma pack(pop)

// What generated code and the runtime's entry would define.
extern "C" {
void* __kesl_ti_string[] = {const_cast<char*>("string"), nullptr};
__kesl_int __kesl__main___string_a(__kesl_ref_t) { return 0; }

__kesl_ref_t __kesl__split___string___string(__kesl_ref_t s, __kesl_ref_t separator);
__kesl_ref_t __kesl__join___string_a___string(__kesl_ref_t parts, __kesl_ref_t separator);
__kesl_ref_t __kesl__replace___string___string___string(__kesl_ref_t s, __kesl_ref_t from,
                                                        __kesl_ref_t to);
__kesl_int __kesl__index__of___string___string___int(__kesl_ref_t s, __kesl_ref_t needle,
                                                     __kesl_int start);
__kesl_int __kesl__last__index__of___string___string___int(__kesl_ref_t s, __kesl_ref_t needle,
                                                           __kesl_int start);
__kesl_int __kesl__parse__int___string___bool_r(__kesl_ref_t s, __kesl_bool* ok);
__kesl_long __kesl__parse__long___string___bool_r(__kesl_ref_t s, __kesl_bool* ok);
__kesl_double __kesl__parse__double___string___bool_r(__kesl_ref_t s, __kesl_bool* ok);
}

namespace {

const char16_t kAlphabet[] = u"0123456789+-.eE,;ab \xD83D\xDE00";
constexpr size_t kAlphabetSize = sizeof kAlphabet / sizeof kAlphabet[0] - 1;

[[noreturn]] void mismatch(const char* what, const std::u16string& text) {
  std::fprintf(stderr, "%s differs from the model for a text of %zu units:", what, text.size());
  for (char16_t unit : text) std::fprintf(stderr, " %04x", static_cast<unsigned>(unit));
  std::fprintf(stderr, "\n");
  std::abort();
}

__kesl_ref_t make(const std::u16string& text) {
  return kesl::string_of(reinterpret_cast<const __kesl_char*>(text.data()),
                         static_cast<__kesl_int>(text.size()));
}

std::u16string read(const __kesl_ref_t& s) {
  const auto* units = reinterpret_cast<const char16_t*>(s.ref + kesl::kStringUnitsWord);
  return std::u16string(units, units + s.ref[kesl::kLengthWord]);
}

// Parsing against the grammar as a regular expression and the C library's conversions.
void check_parse(const std::u16string& text) {
  std::string ascii;
  bool is_ascii = true;
  for (char16_t unit : text) {
    if (unit >= 0x80) is_ascii = false;
    ascii += static_cast<char>(unit);
  }
  static const std::regex integer("[+-]?[0-9]+");
  static const std::regex real("[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?");
  bool integer_syntax = is_ascii && std::regex_match(ascii, integer);
  long double exact = integer_syntax ? std::strtold(ascii.c_str(), nullptr) : 0;

  __kesl_bool ok = 2;
  __kesl_int i = __kesl__parse__int___string___bool_r(make(text), &ok);
  bool int_fits = integer_syntax && exact >= INT32_MIN && exact <= INT32_MAX;
  if (ok != int_fits || (ok && i != std::strtoll(ascii.c_str(), nullptr, 10)) || (!ok && i != 0))
    mismatch("parse_int", text);

  ok = 2;
  __kesl_long l = __kesl__parse__long___string___bool_r(make(text), &ok);
  errno = 0;
  long long model = integer_syntax ? std::strtoll(ascii.c_str(), nullptr, 10) : 0;
  bool long_fits = integer_syntax && errno != ERANGE;
  if (ok != long_fits || (ok && l != model) || (!ok && l != 0)) mismatch("parse_long", text);

  ok = 2;
  __kesl_double d = __kesl__parse__double___string___bool_r(make(text), &ok);
  bool real_syntax = is_ascii && std::regex_match(ascii, real);
  double value = real_syntax ? std::strtod(ascii.c_str(), nullptr) : 0.0;
  bool real_fits = real_syntax && !std::isinf(value);
  if (ok != real_fits || (ok && std::memcmp(&d, &value, sizeof d) != 0) || (!ok && d != 0.0))
    mismatch("parse_double", text);
}

std::vector<std::u16string> model_split(const std::u16string& text, const std::u16string& sep) {
  std::vector<std::u16string> parts;
  size_t start = 0;
  for (size_t at = text.find(sep); at != std::u16string::npos; at = text.find(sep, start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + sep.size();
  }
  parts.push_back(text.substr(start));
  return parts;
}

std::u16string model_replace(const std::u16string& text, const std::u16string& from,
                             const std::u16string& to) {
  std::u16string out;
  size_t start = 0;
  for (size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, start)) {
    out += text.substr(start, at - start) + to;
    start = at + from.size();
  }
  return out + text.substr(start);
}

void check_split_join(const std::u16string& text, const std::u16string& sep) {
  __kesl_ref_t parts = __kesl__split___string___string(make(text), make(sep));
  std::vector<std::u16string> expected = model_split(text, sep);
  auto* elements = static_cast<const __kesl_ref_t*>(parts.ptr);
  if (parts.ref[kesl::kLengthWord] != static_cast<__kesl_int>(expected.size()))
    mismatch("split's count", text);
  for (size_t k = 0; k < expected.size(); ++k)
    if (read(elements[k]) != expected[k]) mismatch("split", text);
  __kesl_ref_t joined = __kesl__join___string_a___string(parts, make(sep));
  if (read(joined) != text) mismatch("join of split", text);
  kesl::give_back(joined);
}

void check_searches(const std::u16string& text, const std::u16string& needle, int start) {
  __kesl_int first = __kesl__index__of___string___string___int(make(text), make(needle), start);
  size_t from = start < 0 ? 0 : static_cast<size_t>(start);
  size_t at = from > text.size() ? std::u16string::npos : text.find(needle, from);
  if (first != (at == std::u16string::npos ? -1 : static_cast<__kesl_int>(at)))
    mismatch("index_of", text);
  __kesl_int last =
      __kesl__last__index__of___string___string___int(make(text), make(needle), start);
  at = start < 0 ? std::u16string::npos : text.rfind(needle, static_cast<size_t>(start));
  if (last != (at == std::u16string::npos ? -1 : static_cast<__kesl_int>(at)))
    mismatch("last_index_of", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  // Every block made for the input is released by its end: the pool's live count (blocks
  // of up to 256 bytes, the most of them) comes back to where it was.
  uint32_t live_before = kesl::pool_live();
  size_t sep_length = 1 + data[0] % 3;
  size_t to_length = data[1] % 4;
  int start = static_cast<int8_t>(data[2]) / 4;
  std::u16string units;
  for (size_t i = 3; i < size; ++i) units += kAlphabet[data[i] % kAlphabetSize];
  std::u16string sep = units.substr(0, std::min(sep_length, units.size()));
  std::u16string to = units.substr(sep.size(), std::min(to_length, units.size() - sep.size()));
  std::u16string text = units.substr(sep.size() + to.size());

  check_parse(text);
  check_searches(text, sep, start);
  check_searches(text, u"", start);
  if (!sep.empty()) {
    check_split_join(text, sep);
    __kesl_ref_t replaced =
        __kesl__replace___string___string___string(make(text), make(sep), make(to));
    if (read(replaced) != model_replace(text, sep, to)) mismatch("replace", text);
    kesl::give_back(replaced);
  }
  if (kesl::pool_live() != live_before) mismatch("the count of live blocks", text);
  return 0;
}
