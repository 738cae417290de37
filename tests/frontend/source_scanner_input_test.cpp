// The scanner's input side: 4096-byte reads, tokens and pushback across read boundaries,
// line counting over many blocks.
#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "frontend/tokens.h"
#include "scan_helpers.h"

namespace {

// Exercises how the scanner fetches bytes rather than which tokens it knows. A recording stream
// buffer checks the number and size of the reads, padded cases put chosen bytes on either side of
// the first block's end, and generated texts run over several blocks. All of them go through
// scan_all, so token texts and line numbers are compared as well.
constexpr int EOI = TOKEN_END_OF_INPUT;
constexpr size_t BLOCK = SCANNER::READ_BLOCK_SIZE;

// Serves a text and records the size of every read the scanner asks for.
class RECORDING_BUFFER : public std::streambuf {
 public:
  // The text is fully owned here, so the buffer only has to outlive the istream built on it.
  explicit RECORDING_BUFFER(std::string text) : text_(std::move(text)) {}
  std::vector<std::streamsize> requests;

 protected:
  // std::istream::read passes its count on to this method, which is how the request sizes are
  // seen. position_ never passes the end, so a read there copies nothing and returns 0.
  std::streamsize xsgetn(char* out, std::streamsize n) override {
    requests.push_back(n);
    std::streamsize left = static_cast<std::streamsize>(text_.size() - position_);
    std::streamsize got = std::min(n, left);
    text_.copy(out, static_cast<size_t>(got), position_);
    position_ += static_cast<size_t>(got);
    return got;
  }
  // No get area is ever set up, so reading byte by byte would find the stream empty; only block
  // reads deliver the text.
  int_type underflow() override { return traits_type::eof(); }

 private:
  std::string text_;
  size_t position_ = 0;
};

TEST(ScannerInput, ReadsWholeBlocks) {
  // With 4096-byte blocks this is 8292 bytes, delivered as 4096, 4096 and 100. A fourth request
  // after the short read would fail the comparison below.
  RECORDING_BUFFER buffer(std::string(BLOCK * 2 + 100, 'a'));
  std::istream in(&buffer);
  std::vector<SCANNED> tokens = scan_all(SOURCE_SCANNER_TABLES, in);
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(tokens[0].text.size(), BLOCK * 2 + 100);
  // Three reads deliver the text; the short third one marks the end of the stream.
  EXPECT_EQ(buffer.requests, std::vector<std::streamsize>(3, BLOCK));
}

struct BOUNDARY_CASE {
  const char* name;
  size_t padding;  // blanks before the text, to put a token across the first block's end
  std::string text;
  std::vector<SCANNED> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BOUNDARY_CASE.
void PrintTo(const BOUNDARY_CASE& c, std::ostream* out) { *out << c.name; }

class AcrossBlocks : public ::testing::TestWithParam<BOUNDARY_CASE> {};

TEST_P(AcrossBlocks, SameTokensAsInOneBlock) {
  const BOUNDARY_CASE& c = GetParam();
  // The blanks yield no tokens and no line feeds, so the expected list is the one for the text
  // alone.
  EXPECT_EQ(scan_all(SOURCE_SCANNER_TABLES, std::string(c.padding, ' ') + c.text), c.expected);
}

// The padding decides the split: BLOCK - 3 leaves room for three bytes, so "abcdef x" becomes
// "abc" and "def x". In pushback_of_next_block "1.5e" fills the first block and "-x" opens the
// second, so the scanner has crossed the boundary before it falls back to "1.5". In
// token_ends_block_exactly the input fills one block, and the end shows only when a further read
// delivers nothing.
const BOUNDARY_CASE BOUNDARY_CASES[] = {
    {"identifier_split",
     BLOCK - 3,
     "abcdef x",
     {{TOKEN_IDENTIFIER, "abcdef", 0}, {TOKEN_IDENTIFIER, "x", 0}, {EOI, "<EOF>", 0}}},
    {"operator_split",
     BLOCK - 2,
     "<<=b",
     {{TOKEN_SHL_ASSIGN, "<<=", 0}, {TOKEN_IDENTIFIER, "b", 0}, {EOI, "<EOF>", 0}}},
    // The bytes given back after "1.5" come from the second block.
    {"pushback_of_next_block",
     BLOCK - 4,
     "1.5e-x",
     {{TOKEN_DOUBLE_LITERAL, "1.5", 0},
      {TOKEN_IDENTIFIER, "e", 0},
      {TOKEN_MINUS, "-", 0},
      {TOKEN_IDENTIFIER, "x", 0},
      {EOI, "<EOF>", 0}}},
    {"comment_close_split", BLOCK - 3, "/* */x", {{TOKEN_IDENTIFIER, "x", 0}, {EOI, "<EOF>", 0}}},
    {"line_feed_last_byte_of_block",
     BLOCK - 2,
     "a\nb",
     {{TOKEN_IDENTIFIER, "a", 0}, {TOKEN_IDENTIFIER, "b", 1}, {EOI, "<EOF>", 1}}},
    {"token_ends_block_exactly",
     BLOCK - 3,
     "abc",
     {{TOKEN_IDENTIFIER, "abc", 0}, {EOI, "<EOF>", 0}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, AcrossBlocks, ::testing::ValuesIn(BOUNDARY_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScannerInput, TokensLongerThanABlock) {
  // The name starts at offset 0 and crosses three block boundaries; the string after it crosses
  // two more.
  std::string name(3 * BLOCK + 7, 'n');
  std::string string_literal = "\"" + std::string(2 * BLOCK, 's') + "\"";
  std::vector<SCANNED> expected = {
      {TOKEN_IDENTIFIER, name, 0}, {TOKEN_STRING_LITERAL, string_literal, 0}, {EOI, "<EOF>", 0}};
  EXPECT_EQ(scan_all(SOURCE_SCANNER_TABLES, name + " " + string_literal), expected);
}

TEST(ScannerInput, LinesOverManyBlocks) {
  std::string text;
  const int lines = 5000;
  // Lines differ in length as the number grows, so block ends fall at varying places within them;
  // the whole text is about 84,000 bytes, or 21 blocks.
  for (int i = 0; i < lines; ++i) text += "name" + std::to_string(i) + " /* c */\n";
  std::vector<SCANNED> tokens = scan_all(SOURCE_SCANNER_TABLES, text);
  ASSERT_EQ(tokens.size(), static_cast<size_t>(lines + 1));
  for (int i = 0; i < lines; ++i) {
    EXPECT_EQ(tokens[i].text, "name" + std::to_string(i));
    EXPECT_EQ(tokens[i].line, i) << tokens[i].text;
  }
  EXPECT_EQ(tokens.back().line, lines);
}

TEST(ScannerInput, CommentOverManyBlocks) {
  std::string body;
  for (int i = 0; i < 1000; ++i) body += "* / ** line\n";
  std::vector<SCANNED> expected = {{TOKEN_IDENTIFIER, "after", 1000}, {EOI, "<EOF>", 1000}};
  EXPECT_EQ(scan_all(SOURCE_SCANNER_TABLES, "/*" + body + "*/after"), expected);
}

}  // namespace
