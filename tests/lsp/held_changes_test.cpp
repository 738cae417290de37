// The queue of held changes: what a whole text drops, in what order the rest come out, and
// the limits past which the oldest must be handled first.
#include "lsp/held_changes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> take_all(HELD_CHANGES& held) {
  std::vector<std::string> bodies;
  while (!held.empty()) bodies.push_back(held.take_oldest());
  return bodies;
}

TEST(HeldChanges, DropsOneDocumentsChangesAndKeepsTheOrder) {
  HELD_CHANGES held;
  for (const char* change : {"a1", "b1", "a2", "c1", "b2"}) {
    std::string body = change;
    held.hold(body, std::string(1, change[0]));
  }
  held.drop_document("a");
  held.drop_document("x");  // no such document: nothing goes
  EXPECT_EQ(take_all(held), (std::vector<std::string>{"b1", "c1", "b2"}));
}

TEST(HeldChanges, TheNextMessageIsReadIntoADroppedBuffer) {
  HELD_CHANGES held;
  std::string body(100000, 'a');
  held.hold(body, "a");
  EXPECT_TRUE(body.empty());
  held.drop_document("a");
  body = "b";
  held.hold(body, "b");
  EXPECT_GE(body.capacity(), 100000u);  // the dropped text's buffer, to read over
  EXPECT_EQ(take_all(held), std::vector<std::string>{"b"});
}

TEST(HeldChanges, FullAtEitherLimit) {
  HELD_CHANGES held;
  EXPECT_FALSE(held.full_for(MAX_HELD_BYTES + 1));  // an empty queue takes anything
  for (size_t n = 0; n < MAX_HELD_MESSAGES; ++n) {
    ASSERT_FALSE(held.full_for(1)) << n;
    std::string body = "x";
    held.hold(body, "d" + std::to_string(n));
  }
  EXPECT_TRUE(held.full_for(1));
  held.take_oldest();
  EXPECT_FALSE(held.full_for(1));
  EXPECT_TRUE(held.full_for(MAX_HELD_BYTES));  // with the bytes already held
  take_all(held);
  std::string big(MAX_HELD_BYTES / 2, 'x'), bigger(MAX_HELD_BYTES / 2, 'y');
  held.hold(big, "a");
  EXPECT_FALSE(held.full_for(bigger.size()));
  held.hold(bigger, "b");
  EXPECT_TRUE(held.full_for(1));
  held.drop_document("a");
  EXPECT_FALSE(held.full_for(1));  // a dropped body no longer counts
}

}  // namespace
