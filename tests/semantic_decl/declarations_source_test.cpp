// Declaration passes over real sources: what each type ends up with after completion.
#include <gtest/gtest.h>

#include "compiled_source.h"
#include "semantic/descriptor.h"

namespace {

std::string method_list(const TYPE* type) {
  std::string text;
  for (const METHOD* m : type->methods) text += method_text(*m) + "\n";
  return text;
}

TEST(DeclarationsSource, SmokeCompiles) {
  COMPILED_SOURCE c("struct P { int x; } int main(string[] a) { return 0; }", {true});
  EXPECT_EQ(c.output(), "m.kesl\n");
  EXPECT_EQ(c.errors, 0);
}

}  // namespace
