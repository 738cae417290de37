#include "lsp/json_rpc.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

namespace {

// One header line without its line end; false when the stream ended first.
bool read_header_line(std::istream& in, std::string& line) {
  line.clear();
  for (;;) {
    int c = in.get();
    if (c == std::char_traits<char>::eof()) return false;
    if (c == '\n') break;
    line.push_back(static_cast<char>(c));
    if (line.size() > 4096) {  // no header is that long: drop the rest of the line
      in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
      break;
    }
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

bool starts_with_ignoring_case(const std::string& text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

// The Content-Length value, or -1 when the line is no such header or its value is bad.
long long content_length(const std::string& line) {
  constexpr std::string_view NAME = "content-length:";
  if (!starts_with_ignoring_case(line, NAME)) return -1;
  size_t at = NAME.size();
  while (at < line.size() && line[at] == ' ') ++at;
  long long value = -1;
  const char* end = line.data() + line.size();
  auto [rest, error] = std::from_chars(line.data() + at, end, value);
  if (error != std::errc() || value < 0) return -1;
  while (rest < end && *rest == ' ') ++rest;
  return rest == end ? value : -1;
}

}  // namespace

FRAME_STATUS read_message(std::istream& in, std::string& body, size_t max_bytes) {
  long long length = -1;
  std::string line;
  bool any_line = false;
  for (;;) {
    if (!read_header_line(in, line)) return FRAME_END;
    if (line.empty()) {
      if (!any_line) continue;  // blank lines between messages
      break;
    }
    any_line = true;
    long long value = content_length(line);
    if (value >= 0) length = value;
  }
  if (length < 0) return FRAME_BAD_HEADER;
  if (static_cast<unsigned long long>(length) > max_bytes) {
    char chunk[1 << 16];
    for (long long left = length; left > 0;) {
      std::streamsize want = static_cast<std::streamsize>(std::min<long long>(left, sizeof chunk));
      in.read(chunk, want);
      if (in.gcount() != want) return FRAME_END;
      left -= want;
    }
    return FRAME_TOO_LARGE;
  }
  body.resize(static_cast<size_t>(length));
  in.read(body.data(), static_cast<std::streamsize>(length));
  if (in.gcount() != length) return FRAME_END;
  return FRAME_OK;
}

void write_message(std::ostream& out, const nlohmann::json& message) {
  // Invalid UTF-8 from a source file (a string literal, a name) is replaced, not thrown.
  std::string body = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  out << "Content-Length: " << body.size() << "\r\n\r\n" << body;
  out.flush();
}

size_t json_nesting_depth(const std::string& body) {
  size_t depth = 0, deepest = 0;
  bool in_string = false, escaped = false;
  for (char c : body) {
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}
