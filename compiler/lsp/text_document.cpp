#include "lsp/text_document.h"

#include <algorithm>
#include <cstring>

namespace {

// Bytes of the UTF-8 sequence led by `lead`, and the code units it takes in UTF-16.
int sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;  // a stray continuation or invalid byte
}

int utf16_units(int sequence_bytes) { return sequence_bytes == 4 ? 2 : 1; }

}  // namespace

TEXT_DOCUMENT::TEXT_DOCUMENT(std::string text) : text_(std::move(text)) { index_lines(); }

void TEXT_DOCUMENT::index_lines() {
  line_starts_.assign(1, 0);
  append_line_starts(text_, 0, line_starts_);
}

void TEXT_DOCUMENT::append_line_starts(std::string_view text, size_t base,
                                       std::vector<size_t>& starts) {
  for (size_t at = 0; at < text.size();) {
    const void* found = std::memchr(text.data() + at, '\n', text.size() - at);
    if (!found) break;
    at = static_cast<size_t>(static_cast<const char*>(found) - text.data()) + 1;
    starts.push_back(base + at);
  }
}

size_t TEXT_DOCUMENT::line_start(int line) const {
  if (line < 0) return 0;
  if (line >= line_count()) return text_.size();
  return line_starts_[line];
}

size_t TEXT_DOCUMENT::line_end(int line) const {
  if (line < 0) return 0;
  if (line >= line_count()) return text_.size();
  size_t end = line + 1 < line_count() ? line_starts_[line + 1] - 1 : text_.size();
  if (end > line_starts_[line] && text_[end - 1] == '\r') --end;
  return end;
}

size_t TEXT_DOCUMENT::offset_at(TEXT_POSITION position) const {
  if (position.line >= line_count()) return text_.size();
  size_t at = line_start(position.line);
  const size_t end = line_end(position.line);
  int units = 0;
  while (at < end && units < position.character) {
    // The min keeps a sequence cut short from running past the line end. A position inside a
    // surrogate pair lands after the character: character 1 on a four-byte sequence gives offset
    // 4.
    int bytes = std::min<int>(sequence_length(static_cast<unsigned char>(text_[at])),
                              static_cast<int>(end - at));
    units += utf16_units(bytes);
    at += bytes;
  }
  return at;
}

TEXT_POSITION TEXT_DOCUMENT::position_at(size_t offset) const {
  offset = std::min(offset, text_.size());
  auto after = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
  int line = static_cast<int>(after - line_starts_.begin()) - 1;
  int units = 0;
  for (size_t at = line_starts_[line]; at < offset;) {
    int bytes = std::min<int>(sequence_length(static_cast<unsigned char>(text_[at])),
                              static_cast<int>(offset - at));
    units += utf16_units(bytes);
    at += bytes;
  }
  return {line, units};
}

void TEXT_DOCUMENT::replace(TEXT_POSITION from, TEXT_POSITION to, const std::string& with) {
  size_t a = offset_at(from), b = offset_at(to);
  if (b < a) std::swap(a, b);
  text_.replace(a, b - a, with);
  // Lines that started inside the replaced bytes (after a line feed among them) go, the
  // line feeds of `with` add theirs, and the lines after move by the change in length:
  // typing costs a move of the line index, not a scan of the whole text.
  auto first = std::upper_bound(line_starts_.begin(), line_starts_.end(), a);
  auto last = std::upper_bound(first, line_starts_.end(), b);
  for (auto later = last; later != line_starts_.end(); ++later)
    *later = *later - b + a + with.size();
  std::vector<size_t> added;
  append_line_starts(with, a, added);
  size_t at = static_cast<size_t>(first - line_starts_.begin());
  line_starts_.erase(first, last);
  line_starts_.insert(line_starts_.begin() + static_cast<std::ptrdiff_t>(at), added.begin(),
                      added.end());
}
