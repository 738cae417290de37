// A source text as an editor addresses it: positions are a 0-based line and a column in
// UTF-16 code units (the editor protocol's unit), the compiler works in byte offsets and
// 1-based lines. The text is taken as UTF-8; a byte that starts no valid sequence counts
// as one code unit.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct TEXT_POSITION {
  int line = 0;       // 0-based
  int character = 0;  // UTF-16 code units from the start of the line
  bool operator==(const TEXT_POSITION&) const = default;
};

class TEXT_DOCUMENT {
 public:
  TEXT_DOCUMENT() : TEXT_DOCUMENT(std::string()) {}
  explicit TEXT_DOCUMENT(std::string text);

  const std::string& text() const { return text_; }
  int line_count() const { return static_cast<int>(line_starts_.size()); }

  // A position past the end of its line clamps to the line end (before the line feed),
  // a line past the end to the end of the text.
  size_t offset_at(TEXT_POSITION position) const;
  TEXT_POSITION position_at(size_t offset) const;
  // Byte offsets where a 0-based line starts and ends (the end excludes "\r\n" or "\n").
  size_t line_start(int line) const;
  size_t line_end(int line) const;

  // Replaces the bytes between two positions (an incremental edit).
  void replace(TEXT_POSITION from, TEXT_POSITION to, const std::string& with);

 private:
  void index_lines();
  // Appends the start of each line that a line feed of `text` begins, `text` standing at
  // offset `base`.
  static void append_line_starts(std::string_view text, size_t base, std::vector<size_t>& starts);
  std::string text_;
  std::vector<size_t> line_starts_;
};
