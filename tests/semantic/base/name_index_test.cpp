// The by-name indexes of lists and of the open locals: the order a lookup finds names
// in, entries added after a lookup, reordered lists and closed blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "semantic/name_index.h"
#include "semantic/open_locals.h"

namespace {

// Names are small numbers here: the list holds them directly.
const auto SELF = [](NAME_ID name) { return name; };

// The positions of `name` as the index chains them, in list order.
std::vector<int> positions(const NAME_INDEX& index, NAME_ID name) {
  // A negative position ends the chain, and first gives one at once for a missing name, so the
  // result is then empty.
  std::vector<int> found;
  for (int i = index.first(name); i >= 0; i = index.next(i)) found.push_back(i);
  return found;
}

TEST(NameIndex, ChainsEveryPositionOfANameInListOrder) {
  struct ROW {
    std::vector<NAME_ID> list;
    NAME_ID name;
    std::vector<int> expected;
  };
  const ROW rows[] = {
      {{}, 7, {}},
      {{7}, 7, {0}},
      {{7, 8}, 9, {}},
      {{7, 8, 7, 9, 7}, 7, {0, 2, 4}},
      {{7, 8, 7, 9, 7}, 8, {1}},
      {{9, 9, 9}, 9, {0, 1, 2}},
  };
  // Every row gets a fresh index, because an index carries its entries over from one update to the
  // next.
  for (const ROW& row : rows) {
    NAME_INDEX index;
    index.update(row.list, SELF);
    EXPECT_EQ(positions(index, row.name), row.expected);
    int first = row.expected.empty() ? -1 : row.expected.front();
    int last = row.expected.empty() ? -1 : row.expected.back();
    EXPECT_EQ(index.first(row.name), first);
    EXPECT_EQ(index.last(row.name), last);
  }
}

TEST(NameIndex, EntriesAppendedAfterALookupAreFoundNext) {
  std::vector<NAME_ID> list{1, 2};
  NAME_INDEX index;
  index.update(list, SELF);
  // This miss comes before the name is added, so the later lookup also shows that a failed search
  // leaves nothing behind to hide the new entry.
  EXPECT_EQ(index.first(3), -1);
  list.push_back(3);
  list.push_back(1);
  // The list is now 1, 2, 3, 1: name 3 sits at position 2, and the second 1 joins the chain after
  // position 0.
  index.update(list, SELF);
  EXPECT_EQ(index.first(3), 2);
  EXPECT_EQ(positions(index, 1), (std::vector<int>{0, 3}));
  index.update(list, SELF);  // nothing new: nothing indexed twice
  EXPECT_EQ(positions(index, 1), (std::vector<int>{0, 3}));
}

TEST(NameIndex, AForgottenIndexFollowsAReorderedList) {
  std::vector<NAME_ID> list{1, 2, 3};
  NAME_INDEX index;
  index.update(list, SELF);
  std::reverse(list.begin(), list.end());
  // The reversed list is as long as before, so its size does not tell that positions moved.
  // Forgetting first makes the update start over, and 1 moves from position 0 to 2.
  index.forget();
  index.update(list, SELF);
  EXPECT_EQ(index.first(1), 2);
  EXPECT_EQ(index.first(3), 0);
}

LOCAL local(NAME_ID name, int line) { return LOCAL{name, TYPE_REF{}, line, line * 10}; }

// Lines in these tests are positive, so -1 can only mean that the name was not found.
int line_of(const OPEN_LOCALS& locals, NAME_ID name) {
  const LOCAL* found = locals.find(name);
  return found ? found->line : -1;
}

TEST(OpenLocals, TheInnermostBlockWinsAndClosingItShowsTheOuterOne) {
  OPEN_LOCALS locals;
  locals.open_block();
  locals.declare(local(1, 10));
  locals.declare(local(2, 11));
  locals.open_block();
  locals.declare(local(1, 20));
  locals.declare(local(3, 21));
  locals.open_block();
  locals.declare(local(1, 30));
  EXPECT_EQ(line_of(locals, 1), 30);
  EXPECT_EQ(line_of(locals, 2), 11);
  EXPECT_EQ(locals.find(1)->index, 300);
  locals.close_block();
  EXPECT_EQ(line_of(locals, 1), 20);
  locals.close_block();
  EXPECT_EQ(line_of(locals, 1), 10);
  EXPECT_EQ(line_of(locals, 3), -1);
  locals.close_block();
  EXPECT_EQ(line_of(locals, 1), -1);
  EXPECT_EQ(line_of(locals, 2), -1);
}

TEST(OpenLocals, WithinOneBlockTheFirstDeclaredKeepsTheName) {
  OPEN_LOCALS locals;
  locals.open_block();
  locals.declare(local(1, 10));
  locals.open_block();
  locals.declare(local(1, 20));
  locals.declare(local(1, 21));
  EXPECT_EQ(line_of(locals, 1), 20);
  locals.close_block();
  EXPECT_EQ(line_of(locals, 1), 10);
}

TEST(OpenLocals, ADeclarationWithNoOpenBlockOpensOneAndClearForgetsAll) {
  OPEN_LOCALS locals;
  locals.declare(local(1, 10));
  EXPECT_EQ(line_of(locals, 1), 10);
  locals.clear();
  EXPECT_EQ(line_of(locals, 1), -1);
  locals.open_block();
  locals.declare(local(1, 12));
  locals.close_block();
  EXPECT_EQ(line_of(locals, 1), -1);
}

}  // namespace
