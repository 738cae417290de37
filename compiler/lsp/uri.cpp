/*
 * Converts between file URIs and local paths one byte at a time: decoding turns each %XX into the
 * byte it names, and encoding writes a byte as %XX unless it may stand in a path unescaped.
 */
#include "lsp/uri.h"

#include <cctype>
#include <string_view>

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string uri_to_path(const std::string& uri) {
  constexpr std::string_view SCHEME = "file://";
  if (uri.compare(0, SCHEME.size(), SCHEME) != 0) return "";
  std::string path;
  for (size_t i = SCHEME.size(); i < uri.size(); ++i) {
    // A '%' without two hex digits after it is kept as plain text. "%2F" gives 2 * 16 + 15 = 47, a
    // slash.
    if (uri[i] == '%' && i + 2 < uri.size() && hex_value(uri[i + 1]) >= 0 &&
        hex_value(uri[i + 2]) >= 0) {
      path.push_back(static_cast<char>(hex_value(uri[i + 1]) * 16 + hex_value(uri[i + 2])));
      i += 2;
    } else {
      path.push_back(uri[i]);
    }
  }
  return path;
}

std::string path_to_uri(const std::string& path) {
  static const char HEX[] = "0123456789ABCDEF";
  std::string uri = "file://";
  // Unsigned, because isalnum must not get a negative value and c >> 4 has to stay within HEX.
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri.push_back(static_cast<char>(c));
    } else {
      uri.push_back('%');
      uri.push_back(HEX[c >> 4]);
      uri.push_back(HEX[c & 15]);
    }
  }
  return uri;
}
