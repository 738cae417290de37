// Token offsets: where each token starts in the input, across comments, error tokens,
// longest-match give-backs and read-block boundaries (where given-back bytes go on the
// pushback stack). An editor turns these offsets into the positions it shows.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "frontend/scanner.h"
#include "frontend/tokens.h"

namespace {

constexpr size_t BLOCK = SCANNER::READ_BLOCK_SIZE;

// Every token's offset, the end of input included; each offset must also point at the
// token's own text in the input.
std::vector<size_t> offsets_of(const std::string& text) {
  std::istringstream in(text);
  SCANNER scanner(SOURCE_SCANNER_TABLES, in);
  std::vector<size_t> offsets;
  for (;;) {
    int kind = scanner.next_token();
    size_t at = scanner.token_offset();
    offsets.push_back(at);
    if (kind == SCANNER::END_OF_INPUT) break;
    EXPECT_EQ(text.substr(at, scanner.text().size()), scanner.text()) << "token at " << at;
  }
  return offsets;
}

struct CASE {
  const char* name;
  std::string input;
  std::vector<size_t> expected;
};

void PrintTo(const CASE& c, std::ostream* out) { *out << c.name; }

class TokenOffset : public ::testing::TestWithParam<CASE> {};

TEST_P(TokenOffset, StartsOfTokens) {
  EXPECT_EQ(offsets_of(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TokenOffset,
    ::testing::Values(CASE{"blanks_and_lines", "int a;\n  a = 5;", {0, 4, 5, 9, 11, 13, 14, 15}},
                      CASE{"comments_skipped", "a // x\n/* y */ b", {0, 15, 16}},
                      CASE{"error_token", "a # b", {0, 2, 4, 5}},
                      // "1.e+" is read before the scan falls back to "1.": "e+" is given back.
                      CASE{"given_back_bytes", "1.e+x", {0, 2, 3, 4, 5}},
                      CASE{"utf8_bytes_count_as_bytes", "\"\xc3\xa9\" x", {0, 5, 6}},
                      CASE{"empty", "", {0}}),
    [](const auto& info) { return std::string(info.param.name); });

// A token that straddles a block boundary, and a longest match that reads into the next
// block and gives bytes back there, keep exact offsets after the boundary.
TEST(TokenOffset, AcrossReadBlocks) {
  for (size_t lead : {BLOCK - 3, BLOCK - 2, BLOCK - 1, BLOCK, BLOCK + 1}) {
    std::string text(lead, ' ');
    text += "1.e+x name";
    std::vector<size_t> offsets = offsets_of(text);
    std::vector<size_t> expected = {lead, lead + 2, lead + 3, lead + 4, lead + 6, lead + 10};
    EXPECT_EQ(offsets, expected) << "lead " << lead;
  }
}

}  // namespace
