// Statements nested to the limit and far deeper than any real program: the checker
// checks the first and stops the others with one clear line, and never runs out of stack.
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <functional>
#include <string>

#include "checked_source.h"
#include "semantic/evaluate.h"
#include "sanitized_build.h"

namespace {

// The driver's own thread may be given a large stack; a test runs the check on one.
constexpr size_t LARGE_STACK = size_t(1) << 30;
// Far past the limit, and deep enough to need far more than a thread's usual stack should
// the checker recurse without looking. Under AddressSanitizer frames are several times
// larger, so a sanitized build nests a quarter as deep.
constexpr int DEEP_NEST = ADDRESS_SANITIZED ? 25000 : 100000;

void run_with_stack(size_t bytes, const std::function<void()>& work) {
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, bytes), 0);
  pthread_t thread;
  auto trampoline = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  ASSERT_EQ(
      pthread_create(&thread, &attributes, trampoline, const_cast<std::function<void()>*>(&work)),
      0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

// `{ b; { b; ... } }`: a statement before each inner block keeps the blocks apart.
std::string nested_blocks(int depth) {
  std::string text = "void f(bool b) {\n";
  for (int i = 0; i < depth; ++i) text += "{ b;\n";
  for (int i = 0; i < depth; ++i) text += "}\n";
  return text + "}\n";
}

// if (b) { if (b) { ... } }, with a loop every tenth level.
std::string nested_statements(int depth) {
  std::string text = "void f(bool b) {\n";
  for (int i = 0; i < depth; ++i) text += i % 10 == 9 ? "while (b) {\n" : "if (b) {\n";
  text += "break;\n";
  for (int i = 0; i < depth; ++i) text += "}\n";
  return text + "}\n";
}

int line_count(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

TEST(DeepNesting, BlocksNestedToTheLimitCheckOnALargeStack) {
  run_with_stack(LARGE_STACK, [] {
    // The function's body is one level more.
    CHECKED_SOURCE checked(nested_blocks(MAX_NESTING_DEPTH - 1));
    EXPECT_TRUE(checked.bodies_checked);
    EXPECT_EQ(checked.errors, 0);
    EXPECT_EQ(checked.output(), "");
  });
}

TEST(DeepNesting, BlocksOneLevelPastTheLimitStopAtTheBlockPastIt) {
  run_with_stack(LARGE_STACK, [] {
    CHECKED_SOURCE checked(nested_blocks(MAX_NESTING_DEPTH));
    EXPECT_EQ(checked.errors, 1);
    // The function opens on line 1, the block one past the limit on the last `{` line.
    EXPECT_EQ(checked.output(), "m.kesl(" + std::to_string(MAX_NESTING_DEPTH + 1) +
                                    "): expression or statement nested too deeply\n");
  });
}

TEST(DeepNesting, DeeplyNestedStatementsCheckOrStopWithOneLine) {
  run_with_stack(LARGE_STACK, [] {
    CHECKED_SOURCE checked(nested_statements(DEEP_NEST));
    ASSERT_TRUE(checked.bodies_checked) << checked.output().substr(0, 500);
    EXPECT_LE(checked.errors, 1);
    EXPECT_EQ(line_count(checked.output()), checked.errors) << checked.output().substr(0, 500);
  });
}

TEST(DeepNesting, AMillionNestedBlocksOnAnOrdinaryStackStopWithOneLine) {
  // The test thread's default stack cannot hold this recursion: the checker must notice
  // before it overflows and report once, not once per level.
  CHECKED_SOURCE checked(nested_blocks(1000000));
  ASSERT_TRUE(checked.bodies_checked) << checked.output().substr(0, 500);
  EXPECT_EQ(checked.errors, 1);
  EXPECT_EQ(line_count(checked.output()), 1) << checked.output().substr(0, 500);
}

}  // namespace
