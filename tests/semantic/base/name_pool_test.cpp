// The name pool: one id per text, stable texts, the two reserved ids.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "semantic/name_pool.h"

namespace {

TEST(NamePool, ReservedIds) {
  NAME_POOL pool;
  EXPECT_EQ(pool.intern("<empty>"), EMPTY_NAME);
  EXPECT_EQ(pool.text(EMPTY_NAME), "<empty>");
  EXPECT_EQ(pool.text(NO_NAME), "");
  EXPECT_EQ(pool.text(pool.size()), "");  // an id never handed out
}

TEST(NamePool, OneIdPerText) {
  NAME_POOL pool;
  NAME_ID a = pool.intern("alpha");
  NAME_ID b = pool.intern("beta");
  EXPECT_NE(a, b);
  EXPECT_EQ(pool.intern(std::string("alp") + "ha"), a);
  EXPECT_NE(pool.intern("Alpha"), a);      // case matters
  EXPECT_NE(pool.intern(""), EMPTY_NAME);  // the empty text is not "<empty>"
  EXPECT_EQ(pool.intern(std::string_view("a\0b", 3)), pool.intern(std::string_view("a\0b", 3)));
  EXPECT_NE(pool.intern(std::string_view("a\0b", 3)), pool.intern("a"));
}

// Ids stay valid and texts stay in place while the pool grows: trees and the model keep
// ids, and callers keep references to texts.
TEST(NamePool, TextsStayWhileThePoolGrows) {
  NAME_POOL pool;
  NAME_ID first = pool.intern("first");
  const std::string& kept = pool.text(first);
  for (int i = 0; i < 100000; ++i) pool.intern("name" + std::to_string(i));
  EXPECT_EQ(&pool.text(first), &kept);
  EXPECT_EQ(kept, "first");
  EXPECT_EQ(pool.intern("first"), first);
  EXPECT_EQ(pool.text(pool.intern("name99999")), "name99999");
  EXPECT_EQ(pool.intern("name500"), pool.intern("name500"));
}

TEST(NamePool, OutsideEveryRunOnePoolServes) {
  NAME_ID id = intern("shared_name_of_the_process");
  EXPECT_EQ(NAME_POOL::active().intern("shared_name_of_the_process"), id);
  EXPECT_EQ(name_text(id), "shared_name_of_the_process");
  EXPECT_EQ(name_text(EMPTY_NAME), "<empty>");
}

// The active pool is that of the latest scope still alive, whatever order scopes end in.
TEST(NamePool, LatestLiveScopeIsActive) {
  NAME_POOL& outside = NAME_POOL::active();
  auto first = std::make_unique<NAME_POOL>();
  auto second = std::make_unique<NAME_POOL>();
  auto a = std::make_unique<NAME_POOL_SCOPE>(*first);
  NAME_ID in_first = intern("only_in_first");
  EXPECT_EQ(first->text(in_first), "only_in_first");
  {
    auto b = std::make_unique<NAME_POOL_SCOPE>(*second);
    EXPECT_EQ(&NAME_POOL::active(), second.get());
    EXPECT_EQ(name_text(in_first), "");  // an id of another pool
    a.reset();                           // the earlier scope ends first: the later one stays active
    EXPECT_EQ(&NAME_POOL::active(), second.get());
    {
      NAME_POOL_SCOPE again(*first);  // an older model read with its own names
      EXPECT_EQ(name_text(in_first), "only_in_first");
    }
    EXPECT_EQ(&NAME_POOL::active(), second.get());
  }
  EXPECT_EQ(&NAME_POOL::active(), &outside);
}

}  // namespace
