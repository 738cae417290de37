// Where a module's C file goes under the temp folder: an ordinary name as written, while
// ".." and a leading "/" are escaped so that nothing lands outside, and no two names share
// a file.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "backend/backend_stages.h"

namespace {

struct STEM_CASE {
  const char* name;
  const char* stem;
};

TEST(ModuleFileStem, OrdinaryNamesStayAndParentsAndRootsAreEscaped) {
  const STEM_CASE cases[] = {
      {"main.kesl", "main.kesl"},
      {"m/m0.kesl", "m/m0.kesl"},
      {"util", "util"},
      {"a..b/..c/d..", "a..b/..c/d.."},
      {"./a.kesl", "./a.kesl"},
      {"../lib/util.kesl", "__kesl_up/lib/util.kesl"},
      {"../../x", "__kesl_up/__kesl_up/x"},
      {"a/../b", "a/__kesl_up/b"},
      {"a/..", "a/__kesl_up"},
      {"..", "__kesl_up"},
      {"/usr/src/x.kesl", "__kesl_root/usr/src/x.kesl"},
      {"/../x", "__kesl_root/__kesl_up/x"},
      {"__kesl_up/lib/util.kesl", "__kesl___kesl_up/lib/util.kesl"},
      {"__kesl_root/x", "__kesl___kesl_root/x"},
      {"lib/__kesl_x", "lib/__kesl___kesl_x"},
      {"__kesl/x", "__kesl/x"},
      {"_typeinfo", "__kesl__typeinfo"},
      {"lib/_typeinfo", "lib/_typeinfo"},
      {"__kesl__typeinfo", "__kesl___kesl__typeinfo"},
  };
  for (const STEM_CASE& c : cases) EXPECT_EQ(module_file_stem(c.name), c.stem) << c.name;
}

// Names that the escapes could confuse: each keeps a file of its own, none leaves the
// temp folder (no ".." component, no leading "/"), none is the type information's.
TEST(ModuleFileStem, NamesNeverShareAFileNorLeaveTheTempFolder) {
  const char* names[] = {
      "../lib/util.kesl",
      "lib/util.kesl",
      "__kesl_up/lib/util.kesl",
      "/lib/util.kesl",
      "__kesl_root/lib/util.kesl",
      "__kesl___kesl_up/lib/util.kesl",
      "/x",
      "__kesl_root/x",
      "../x",
      "__kesl_up/x",
      "x/..",
      "x/__kesl_up",
  };
  std::set<std::string> stems;
  for (const char* name : names) {
    std::string stem = module_file_stem(name);
    EXPECT_TRUE(stems.insert(stem).second) << name << " shares " << stem;
    EXPECT_NE(stem.front(), '/') << name;
    EXPECT_NE(stem, "_typeinfo") << name;
    EXPECT_EQ(("/" + stem + "/").find("/../"), std::string::npos) << name;
  }
}

// Characters that Ninja's dependency lists or its log cannot hold are written as %XX
// (and '%' itself as %25, so that no two names meet); blanks, '$', '#', ':' and UTF-8
// bytes, which gcc's lists escape or Ninja reads as they are, stay.
TEST(ModuleFileStem, CharactersNinjaCannotListAreEscaped) {
  const STEM_CASE cases[] = {
      {"a'b|c;d&e.kesl", "a%27b%7Cc%3Bd%26e.kesl"},
      {"q*r?s<t>u^v`w\"x.kesl", "q%2Ar%3Fs%3Ct%3Eu%5Ev%60w%22x.kesl"},
      {"tab\there", "tab%09here"},
      {"50%.kesl", "50%25.kesl"},
      {"sp ace$#:.kesl", "sp ace$#:.kesl"},
      {"dir|x/m.kesl", "dir%7Cx/m.kesl"},
      {"\xc3\xa9t\xc3\xa9.kesl", "\xc3\xa9t\xc3\xa9.kesl"},
      {"back\\slash", "back%5Cslash"},
  };
  for (const STEM_CASE& c : cases) EXPECT_EQ(module_file_stem(c.name), c.stem) << c.name;
  std::set<std::string> stems;
  for (const char* name : {"a|b", "a%7Cb", "a%257Cb", "a%b"})
    EXPECT_TRUE(stems.insert(module_file_stem(name)).second) << name;
}

}  // namespace
