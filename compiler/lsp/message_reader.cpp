#include "lsp/message_reader.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "lsp/json_rpc.h"

namespace {

// Bytes a string holds as they are: printable ASCII but the quote and the backslash.
constexpr std::array<bool, 256> PLAIN_BYTES = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
  return plain;
}();

// Where the run of plain bytes from text[at] ends: eight bytes at a time, each word tested
// at once for a control byte, a quote, a backslash or a byte above ASCII; the last few
// bytes one by one.
size_t plain_run_end(std::string_view text, size_t at) {
  constexpr std::uint64_t ONES = 0x0101010101010101u, HIGH = 0x8080808080808080u;
  auto any_zero_byte = [](std::uint64_t word) { return (word - ONES) & ~word & HIGH; };
  for (; at + 8 <= text.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + at, 8);
    std::uint64_t special = (word & HIGH) | ((word - ONES * 0x20) & ~word & HIGH) |
                            any_zero_byte(word ^ (ONES * '"')) |
                            any_zero_byte(word ^ (ONES * '\\'));
    // The lowest byte flagged is the first special one: a flag that is no special byte
    // only follows a special byte, from its borrow.
    if (special && std::endian::native == std::endian::little)
      return at + static_cast<size_t>(std::countr_zero(special)) / 8;
    if (special) break;
  }
  while (at < text.size() && PLAIN_BYTES[static_cast<unsigned char>(text[at])]) ++at;
  return at;
}

// The length of the well-formed UTF-8 sequence (RFC 3629) of two to four bytes at
// text[at], or 0.
size_t utf8_sequence(std::string_view text, size_t at) {
  auto byte_in = [&](size_t k, unsigned lowest, unsigned highest) {
    if (at + k >= text.size()) return false;
    unsigned c = static_cast<unsigned char>(text[at + k]);
    return lowest <= c && c <= highest;
  };
  auto tail = [&](size_t from, size_t length) {
    for (size_t k = from; k < length; ++k)
      if (!byte_in(k, 0x80, 0xBF)) return size_t{0};
    return length;
  };
  unsigned lead = static_cast<unsigned char>(text[at]);
  if (lead >= 0xC2 && lead <= 0xDF) return tail(1, 2);
  if (lead == 0xE0) return byte_in(1, 0xA0, 0xBF) ? tail(2, 3) : 0;
  if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) return tail(1, 3);
  if (lead == 0xED) return byte_in(1, 0x80, 0x9F) ? tail(2, 3) : 0;  // no surrogates
  if (lead == 0xF0) return byte_in(1, 0x90, 0xBF) ? tail(2, 4) : 0;
  if (lead >= 0xF1 && lead <= 0xF3) return tail(1, 4);
  if (lead == 0xF4) return byte_in(1, 0x80, 0x8F) ? tail(2, 4) : 0;
  return 0;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The four hex digits at text[at], or -1.
int hex4(std::string_view text, size_t at) {
  if (at + 4 > text.size()) return -1;
  int value = 0;
  for (size_t k = at; k < at + 4; ++k) {
    int digit = hex_digit(text[k]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

// Writes the code point's UTF-8 bytes at `out` and moves it past them.
void append_utf8(char*& out, unsigned code_point) {
  if (code_point < 0x80) {
    *out++ = static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    *out++ = static_cast<char>(0xC0 | (code_point >> 6));
    *out++ = static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (code_point >> 12));
    *out++ = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (code_point >> 18));
    *out++ = static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

// Decodes the escape at text[at] ('\\') at `out`, moving it on; the offset after the
// escape, or 0 when it is none the reader takes. No escape is shorter than its value.
size_t decode_escape(std::string_view text, size_t at, char*& out) {
  if (at + 1 >= text.size()) return 0;
  switch (text[at + 1]) {
    case '"': *out++ = '"'; return at + 2;
    case '\\': *out++ = '\\'; return at + 2;
    case '/': *out++ = '/'; return at + 2;
    case 'b': *out++ = '\b'; return at + 2;
    case 'f': *out++ = '\f'; return at + 2;
    case 'n': *out++ = '\n'; return at + 2;
    case 'r': *out++ = '\r'; return at + 2;
    case 't': *out++ = '\t'; return at + 2;
    case 'u': break;
    default: return 0;
  }
  int first = hex4(text, at + 2);
  if (first < 0 || (first >= 0xDC00 && first <= 0xDFFF)) return 0;
  if (first < 0xD800 || first > 0xDBFF) {
    append_utf8(out, static_cast<unsigned>(first));
    return at + 6;
  }
  // A high surrogate: its low one must follow as the next escape.
  if (at + 7 >= text.size() || text[at + 6] != '\\' || text[at + 7] != 'u') return 0;
  int second = hex4(text, at + 8);
  if (second < 0xDC00 || second > 0xDFFF) return 0;
  append_utf8(out, 0x10000 + ((static_cast<unsigned>(first) - 0xD800) << 10) +
                       (static_cast<unsigned>(second) - 0xDC00));
  return at + 12;
}

// A string of the body taken out of it: where it stood (quotes included) and its value.
struct TAKEN_STRING {
  size_t start, end;
  std::string value;
};

// Stands for taken string k in the body the reader parses. A NUL stands in a string only
// as the escape \u0000: in a body without one, no other string's value starts so.
constexpr std::string_view NUL_ESCAPE = "\\u0000";
constexpr std::string_view PLACEHOLDER = "\\u0000kesl-text-";
constexpr std::string_view PLACEHOLDER_VALUE = std::string_view("\0kesl-text-", 11);

// The large string values of the body (not keys) that decode without fault.
std::vector<TAKEN_STRING> take_large_strings(const std::string& body) {
  std::vector<TAKEN_STRING> taken;
  for (size_t at = body.find('"'); at != std::string::npos;) {
    size_t end = json_string_end(body, at);
    if (end == std::string::npos) break;
    size_t next = body.find_first_not_of(" \t\r\n", end);
    bool key = next != std::string::npos && body[next] == ':';
    if (!key && end - at - 2 >= LARGE_STRING_BYTES) {
      std::optional<std::string> value =
          decode_json_string(std::string_view(body).substr(at + 1, end - at - 2));
      if (value) taken.push_back(TAKEN_STRING{at, end, std::move(*value)});
    }
    at = body.find('"', end);
  }
  return taken;
}

// Puts each taken string back in place of its placeholder, walking the value without
// recursion.
void put_back(nlohmann::json& message, std::vector<TAKEN_STRING>& taken) {
  std::vector<nlohmann::json*> pending{&message};
  while (!pending.empty()) {
    nlohmann::json* value = pending.back();
    pending.pop_back();
    if (value->is_structured()) {
      for (nlohmann::json& element : *value) pending.push_back(&element);
      continue;
    }
    if (!value->is_string()) continue;
    std::string& text = value->get_ref<std::string&>();
    if (text.compare(0, PLACEHOLDER_VALUE.size(), PLACEHOLDER_VALUE) != 0) continue;
    size_t index = taken.size();
    const char* digits = text.data() + PLACEHOLDER_VALUE.size();
    std::from_chars(digits, text.data() + text.size(), index);
    if (index < taken.size()) text = std::move(taken[index].value);
  }
}

}  // namespace

std::optional<std::string> decode_json_string(std::string_view contents) {
  // The value is never longer than its contents: it is written in place, then cut.
  std::string out(contents.size(), '\0');
  char* written = out.data();
  for (size_t at = 0; at < contents.size();) {
    size_t run = plain_run_end(contents, at);
    std::memcpy(written, contents.data() + at, run - at);
    written += run - at;
    at = run;
    if (at == contents.size()) break;
    if (contents[at] == '\\') {
      at = decode_escape(contents, at, written);
    } else {
      size_t length = utf8_sequence(contents, at);  // 0 for a control byte or a quote too
      std::memcpy(written, contents.data() + at, length);
      written += length;
      at = length ? at + length : 0;
    }
    if (at == 0) return std::nullopt;
  }
  out.resize(static_cast<size_t>(written - out.data()));
  return out;
}

nlohmann::json parse_message(std::string& body) {
  std::vector<TAKEN_STRING> taken;
  if (body.find(NUL_ESCAPE) == std::string::npos) taken = take_large_strings(body);
  if (taken.empty()) {
    nlohmann::json message = nlohmann::json::parse(body, nullptr, false);
    std::string().swap(body);
    return message;
  }
  std::string rest;
  size_t from = 0;
  for (size_t k = 0; k < taken.size(); ++k) {
    rest.append(body, from, taken[k].start - from);
    rest += '"';
    rest += PLACEHOLDER;
    rest += std::to_string(k);
    rest += '"';
    from = taken[k].end;
  }
  rest.append(body, from, std::string::npos);
  std::string().swap(body);  // the texts are held once, decoded
  nlohmann::json message = nlohmann::json::parse(rest, nullptr, false);
  if (!message.is_discarded()) put_back(message, taken);
  return message;
}
