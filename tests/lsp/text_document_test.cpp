// Edits of a document as an editor sends them: after each, the text and its line index
// are those of the same text read afresh.
#include "lsp/text_document.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Every line's start and end, and every offset's position, against a fresh document.
void expect_indexed_as_fresh(const TEXT_DOCUMENT& edited, const std::string& context) {
  const TEXT_DOCUMENT fresh(edited.text());
  ASSERT_EQ(edited.line_count(), fresh.line_count()) << context;
  for (int line = 0; line < fresh.line_count(); ++line) {
    EXPECT_EQ(edited.line_start(line), fresh.line_start(line)) << context << ", line " << line;
    EXPECT_EQ(edited.line_end(line), fresh.line_end(line)) << context << ", line " << line;
  }
  for (size_t offset = 0; offset <= fresh.text().size(); ++offset)
    EXPECT_EQ(edited.position_at(offset), fresh.position_at(offset)) << context;
}

struct EDIT_CASE {
  const char* name;
  std::string text;
  TEXT_POSITION from, to;
  std::string with;
  std::string expected;
};

TEST(TextDocument, EditsKeepTheLineIndex) {
  const std::string three = "ab\ncd\nef";
  const std::vector<EDIT_CASE> cases = {
      {"type a character", three, {1, 1}, {1, 1}, "x", "ab\ncxd\nef"},
      {"type a line feed", three, {1, 1}, {1, 1}, "\n", "ab\nc\nd\nef"},
      {"delete a line feed", three, {0, 2}, {1, 0}, "", "abcd\nef"},
      {"join all lines", three, {0, 1}, {2, 1}, "-", "a-f"},
      {"several lines in one", three, {1, 0}, {1, 2}, "1\n2\n3\n", "ab\n1\n2\n3\n\nef"},
      {"replace lines with lines", three, {0, 1}, {2, 0}, "X\nY\n", "aX\nY\nef"},
      {"at the start", three, {0, 0}, {0, 0}, "\n\n", "\n\nab\ncd\nef"},
      {"at the end", three, {2, 2}, {2, 2}, "\ng", "ab\ncd\nef\ng"},
      {"past the end clamps", three, {9, 0}, {9, 4}, "!", "ab\ncd\nef!"},
      {"past a line's end clamps", three, {0, 7}, {0, 9}, "?", "ab?\ncd\nef"},
      {"a range given backwards", three, {2, 0}, {0, 2}, "", "abef"},
      {"the whole text", three, {0, 0}, {2, 2}, "", ""},
      {"into an empty text", "", {0, 0}, {0, 0}, "a\nb", "a\nb"},
      {"crlf line ends", "ab\r\ncd\r\n", {1, 2}, {1, 2}, "\r\nz", "ab\r\ncd\r\nz\r\n"},
      {"delete a crlf line end", "ab\r\ncd", {0, 2}, {1, 0}, "", "abcd"},
      // Columns count UTF-16 units: "é" is one, "😀" two.
      {"after a two-unit character",
       "\xF0\x9F\x98\x80x\ny",
       {0, 2},
       {0, 3},
       "\n",
       "\xF0\x9F\x98\x80\n\ny"},
      {"after a one-unit character", "\xC3\xA9x\ny", {0, 1}, {1, 0}, "", "\xC3\xA9y"},
  };
  for (const EDIT_CASE& c : cases) {
    TEXT_DOCUMENT document(c.text);
    document.replace(c.from, c.to, c.with);
    EXPECT_EQ(document.text(), c.expected) << c.name;
    expect_indexed_as_fresh(document, c.name);
  }
}

// A long session of edits of every shape on one document, as a fuzz with a fixed seed.
TEST(TextDocument, ManyEditsKeepTheLineIndex) {
  std::mt19937 random(24);
  const std::vector<std::string> pieces = {"", "x", "\n", "ab\ncd", "\r\n", "\n\n\n", "\xC3\xA9"};
  TEXT_DOCUMENT document("first\nsecond\n\nfourth");
  for (int edit = 0; edit < 2000; ++edit) {
    auto position = [&] {
      int line = static_cast<int>(random() % (document.line_count() + 1));
      return TEXT_POSITION{line, static_cast<int>(random() % 8)};
    };
    // Mostly typing; now and then a deletion of up to a line and a bit, backwards too.
    TEXT_POSITION from = position(), to = from;
    if (random() % 4 == 0)
      to = {from.line + static_cast<int>(random() % 2), static_cast<int>(random() % 8)};
    document.replace(from, to, pieces[random() % pieces.size()]);
    if (document.text().size() > 4000) document.replace({0, 0}, {document.line_count() / 2, 0}, "");
    expect_indexed_as_fresh(document, "edit " + std::to_string(edit));
    if (HasFailure()) return;
  }
}

}  // namespace
