#include "lsp/json_rpc.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <vector>

namespace {

// No header is longer; a longer line keeps only its last bytes.
constexpr size_t MAX_HEADER_LINE = 4096;

// One header line without its line end; false when the stream ended first. Of a longer
// line the end is kept: after a wrong Content-Length the rest of a body runs into the next
// message's header, which ends the line.
bool read_header_line(std::istream& in, std::string& line) {
  line.clear();
  for (;;) {
    int c = in.get();
    if (c == std::char_traits<char>::eof()) return false;
    if (c == '\n') break;
    line.push_back(static_cast<char>(c));
    if (line.size() == 2 * MAX_HEADER_LINE) line.erase(0, MAX_HEADER_LINE);
  }
  if (line.size() > MAX_HEADER_LINE) line.erase(0, line.size() - MAX_HEADER_LINE);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// Where the last "Content-Length:" of the line starts, in any case; npos when it has none.
size_t last_content_length_name(const std::string& line, std::string_view name) {
  for (size_t at = line.size() >= name.size() ? line.size() - name.size() + 1 : 0; at-- > 0;) {
    size_t i = 0;
    while (i < name.size() && std::tolower(static_cast<unsigned char>(line[at + i])) == name[i])
      ++i;
    if (i == name.size()) return at;
  }
  return std::string::npos;
}

// The Content-Length value, or -1 when the line is no such header or its value is bad. The
// header is taken where it is last named in the line, not only at its start, so that the
// stream comes back in step at the next message after a body was cut short by a wrong
// length (its rest and the next header make one line).
long long content_length(const std::string& line) {
  constexpr std::string_view NAME = "content-length:";
  size_t at = last_content_length_name(line, NAME);
  if (at == std::string::npos) return -1;
  at += NAME.size();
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

// A file's text is most of a message: memchr finds each quote, and a quote is escaped when
// an odd run of backslashes stands before it (each quote looks back only over its own run,
// so the scan stays linear).
size_t json_string_end(const std::string& body, size_t start) {
  const char* const data = body.data();
  const size_t first = start + 1;
  for (size_t at = first; at < body.size();) {
    const void* found = std::memchr(data + at, '"', body.size() - at);
    if (!found) break;
    const size_t quote = static_cast<size_t>(static_cast<const char*>(found) - data);
    size_t backslashes = 0;
    while (quote - backslashes > first && data[quote - backslashes - 1] == '\\') ++backslashes;
    if (backslashes % 2 == 0) return quote + 1;
    at = quote + 1;
  }
  return std::string::npos;
}

JSON_SHAPE json_shape(const std::string& body) {
  JSON_SHAPE shape;
  size_t depth = 0;
  bool in_token = false;  // inside a number or literal
  for (size_t at = 0; at < body.size();) {
    char c = body[at];
    if (c == '"') {
      ++shape.values;
      in_token = false;
      at = json_string_end(body, at);
      if (at == std::string::npos) break;
      continue;
    }
    if (c == '[' || c == '{') {
      ++shape.values;
      shape.depth = std::max(shape.depth, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
    bool token_byte = c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != ',' && c != ':' &&
                      c != '[' && c != ']' && c != '{' && c != '}';
    if (token_byte && !in_token) ++shape.values;
    in_token = token_byte;
    ++at;
  }
  return shape;
}

namespace {

// One open array or object of the body being skimmed.
struct SKIM_LEVEL {
  bool object = false;
  bool expect_key = false;  // in an object: the next string is a key
  std::string key;          // in an object: the key of the value being read
  long index = 0;           // in an array: the element being read
};

}  // namespace

DID_CHANGE_FRAME read_did_change(const std::string& body) {
  std::vector<SKIM_LEVEL> levels;
  std::string method, uri;
  bool request = false, first_change = false, first_change_range = false, ended = false;
  auto in_params = [&](size_t depth, const char* key) {
    return levels.size() == depth && levels[0].key == "params" && levels[1].key == key;
  };
  for (size_t at = 0; at < body.size();) {
    char c = body[at];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++at;
    } else if (ended) {
      return {};  // text after the top-level value
    } else if (c == '{' || c == '[') {
      if (levels.empty() && c != '{') return {};
      if (c == '{' && in_params(3, "contentChanges") && !levels[2].object && levels[2].index == 0)
        first_change = true;
      if (levels.size() >= MAX_JSON_DEPTH) return {};
      levels.push_back(SKIM_LEVEL{c == '{', c == '{', "", 0});
      ++at;
    } else if (c == '}' || c == ']') {
      if (levels.empty() || levels.back().object != (c == '}')) return {};
      levels.pop_back();
      ended = levels.empty();
      ++at;
    } else if (c == ',' || c == ':') {
      if (levels.empty()) return {};
      SKIM_LEVEL& level = levels.back();
      if (c == ':')
        level.expect_key = false;
      else if (level.object)
        level.expect_key = true;
      else
        ++level.index;
      ++at;
    } else if (c == '"') {
      size_t end = json_string_end(body, at);
      if (end == std::string::npos || levels.empty()) return {};
      // Only keys, the method and the URI are kept: a text is skipped, not copied.
      std::string_view raw(body.data() + at + 1, end - at - 2);
      SKIM_LEVEL& level = levels.back();
      if (level.object && level.expect_key) {
        level.key.assign(raw);
        if (levels.size() == 1 && raw == "id") request = true;
        if (levels.size() == 4 && raw == "range" && in_params(4, "contentChanges") &&
            levels[2].index == 0)
          first_change_range = true;
      } else if (levels.size() == 1 && level.key == "method") {
        method = raw;
      } else if (in_params(3, "textDocument") && level.key == "uri") {
        uri = raw;
      }
      at = end;
    } else {
      size_t end = body.find_first_of(",}] \t\r\n", at);
      at = end == std::string::npos ? body.size() : end;
    }
  }
  DID_CHANGE_FRAME frame;
  frame.did_change = ended && !request && method == "textDocument/didChange" && !uri.empty();
  frame.replaces_text = frame.did_change && first_change && !first_change_range;
  if (frame.did_change) frame.uri = uri;
  return frame;
}
