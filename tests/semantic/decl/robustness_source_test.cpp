// Sources the checker must survive: nests far deeper than people write, on a large stack
// and on a small one, and mangled variants of a realistic program.
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <random>

#include "compiled_source.h"
#include "driver/large_stack.h"
#include "semantic/evaluate.h"

namespace {

// The probes' size: far past the nesting limit, and deep enough to need far more than a
// thread's usual stack should the checker recurse without looking.
constexpr int FAR_PAST_THE_LIMIT = 100000;

std::string repeat(const std::string& text, int times) {
  std::string out;
  out.reserve(text.size() * times);
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// A nest of `n` repeats is levels_per_repeat * n + levels_around deep.
struct NEST {
  const char* what;
  int levels_per_repeat;
  int levels_around;
  std::function<std::string(int)> source;

  int deepest_allowed() const { return (MAX_NESTING_DEPTH - levels_around) / levels_per_repeat; }
};

const NEST NESTS[] = {
    // the body, the innermost `1`
    {"right-deep assignment", 1, 2,
     [](int n) { return "void f(int a) { " + repeat("a = ", n) + "1; }"; }},
    {"prefix minus", 1, 3,
     [](int n) { return "int f(int a) { return " + repeat("- ", n) + "a; }"; }},
    {"nested calls", 1, 3,
     [](int n) {
       return "int g(int a) { return a; } int f(int a) { return " + repeat("g(", n) + "a" +
              repeat(")", n) + "; }";
     }},
    {"conditional chain", 1, 3,
     [](int n) { return "int f(bool b) { return " + repeat("b ? 1 : ", n) + "0; }"; }},
    // the body, the assignment and its `b`
    {"nested if", 2, 3,
     [](int n) { return "void f(bool b) { " + repeat("if (b) ", n) + "b = true; }"; }},
    // the body
    {"nested while blocks", 2, 1,
     [](int n) { return "void f(bool b) { " + repeat("while (b) { ", n) + repeat("}", n) + " }"; }},
};

const char* const TOO_DEEP = "m.kesl\nm.kesl(1): expression or statement nested too deeply\n";

// Compiles on a thread with `stack_bytes` of stack, as the driver runs the compile.
std::string compile_on_stack(const std::string& source, unsigned long stack_bytes, int* errors) {
  std::string output;
  run_with_large_stack(
      [&] {
        COMPILED_SOURCE c(source);
        output = c.output();
        *errors = c.errors;
        return 0;
      },
      stack_bytes);
  return output;
}

TEST(Robustness, NestsAtTheLimitCheckAndOneLevelMoreEndsInOneLine) {
  for (const NEST& nest : NESTS) {
    SCOPED_TRACE(nest.what);
    int errors = -1;
    std::string source = nest.source(nest.deepest_allowed());
    EXPECT_EQ(compile_on_stack(source, COMPILER_STACK_BYTES, &errors), "m.kesl\n");
    EXPECT_EQ(errors, 0);
    source = nest.source(nest.deepest_allowed() + 1);
    EXPECT_EQ(compile_on_stack(source, COMPILER_STACK_BYTES, &errors), TOO_DEEP);
    EXPECT_EQ(errors, 1);
  }
}

TEST(Robustness, FarDeeperThanTheLimitEndsInOneLine) {
  for (const NEST& nest : NESTS) {
    SCOPED_TRACE(nest.what);
    int errors = 0;
    std::string output =
        compile_on_stack(nest.source(FAR_PAST_THE_LIMIT), COMPILER_STACK_BYTES, &errors);
    EXPECT_EQ(output, TOO_DEEP);
    EXPECT_EQ(errors, 1);
  }
}

// A chain of binary operators is not a nest: it is checked in a loop, at any length and on
// a small stack, the operators mixed (`*` binds tighter: its operands nest one level).
TEST(Robustness, ChainsOfAnyLengthCheckClean) {
  const std::string chains[] = {
      "int f(int a) { return a" + repeat(" + a", FAR_PAST_THE_LIMIT) + "; }",
      "int f(int a) { return a" + repeat(" - a * a + a / 3", FAR_PAST_THE_LIMIT / 4) + "; }",
      "bool f(int a) { return a" + repeat(" + a", FAR_PAST_THE_LIMIT) + " < a; }",
  };
  for (const std::string& source : chains) {
    for (unsigned long stack : {COMPILER_STACK_BYTES, 320ul << 10}) {
      int errors = -1;
      EXPECT_EQ(compile_on_stack(source, stack, &errors), "m.kesl\n") << source.substr(0, 40);
      EXPECT_EQ(errors, 0);
    }
  }
}

// A small stack runs out before the limit: the checker measures the room left and stops
// cleanly instead. Under AddressSanitizer with use-after-return detection the locals live
// on a separate heap stack, so the room must be read from the frames themselves.
TEST(Robustness, SmallStackEndsInOneLineNotACrash) {
  for (const NEST& nest : NESTS) {
    SCOPED_TRACE(nest.what);
    int errors = 0;
    EXPECT_EQ(compile_on_stack(nest.source(nest.deepest_allowed()), 320ul << 10, &errors),
              TOO_DEEP);
    EXPECT_EQ(errors, 1);
  }
}

const char* const PROGRAM = R"(
event Tick { int at; }
event Note { string text; int n; }
struct Point {
  int x; int y;
  Point(int a, int b) { x = a; y = b; }
  int dot(Point other) { return x * other.x + y * other.y; }
}
struct Named { string name; Point where; }
auto Clock {
  out Tick ticks;
  int now;
  void advance(int by) { now = now + by; ticks(now); }
  static int zero() { return 0; }
}
auto Listener {
  int seen;
  out Note notes;
  step waiting {
    on Tick { seen = seen + event.at; notes("tick", seen); }
    otherwise { relax; }
  }
  subauto counter { int i = 0; loop { i++; if (i > 3) break; relax step; } }
}
int twice(int v) { return v + v; }
long widen(int v) { return (long) v; }
int main(string[] args) {
  Clock c = new Clock();
  Listener l = new Listener();
  c.ticks += l;
  Point p(1, 2);
  Point q = Point(3, 4);
  int d = p.dot(q) + twice(args.length) + Clock.zero();
  string s = args.length > 0 ? args[0] : null;
  bool b = s == null || s.length < 3 && !(d == 7);
  int[] values = new int[d];
  for (int i = 0; i < values.length; i++) values[i] = i * 2 % 5;
  c.advance(2);
  c.ticks -= l;
  return b ? 0 : (int) widen(d);
}
)";

// The report opens with the module's line and ends with a complete line. (A token
// printed by a syntax error may itself hold line ends, so lines are not checked one by
// one.)
bool well_formed(const std::string& output) {
  return output.rfind("m.kesl\n", 0) == 0 && output.back() == '\n';
}

TEST(Robustness, TheProgramChecksClean) {
  COMPILED_SOURCE c(PROGRAM, {true});
  EXPECT_EQ(c.output(), "m.kesl\n");
  EXPECT_EQ(c.errors, 0);
}

// Deletes, duplicates and swaps pieces of the program; every variant must end with a
// well-formed report.
TEST(Robustness, MangledProgramsEndWithAReport) {
  std::mt19937 random(20240601);
  const std::string program = PROGRAM;
  const std::string pieces[] = {"(",       ")",    "{",    "}",     ";",    ".",     ",",
                                "=",       "new ", "this", "event", "null", "[",     "]",
                                "++",      "?",    ":",    "auto",  "step", "relax", "out ",
                                "static ", "\"",   "\\",   "+= ",   "int",  "Point", "0"};
  int with_errors = 0;
  for (int round = 0; round < 400; ++round) {
    std::string text = program;
    int edits = 1 + int(random() % 6);
    for (int e = 0; e < edits; ++e) {
      size_t at = random() % text.size();
      switch (random() % 3) {
        case 0: text.erase(at, 1 + random() % 8); break;
        case 1: text.insert(at, pieces[random() % std::size(pieces)]); break;
        default: text.insert(at, text.substr(random() % text.size(), random() % 24)); break;
      }
    }
    int errors = 0;
    std::string output = compile_on_stack(text, COMPILER_STACK_BYTES, &errors);
    ASSERT_TRUE(well_formed(output)) << output << "\n--- source ---\n" << text;
    ASSERT_EQ(errors == 0, output == "m.kesl\n") << output << "\n--- source ---\n" << text;
    with_errors += errors > 0;
  }
  // The mangling must actually exercise the error paths.
  EXPECT_GT(with_errors, 200);
}

// Swaps words of the program for other words of it: mostly still parses, so the
// declaration passes and the checkers see names, types and values in every wrong place.
TEST(Robustness, SwappedNamesEndWithAReport) {
  std::mt19937 random(77);
  const std::string program = PROGRAM;
  std::vector<std::pair<size_t, size_t>> words;  // position, length
  for (size_t i = 0; i < program.size();) {
    if (std::isalpha(static_cast<unsigned char>(program[i])) || program[i] == '_') {
      size_t j = i;
      while (j < program.size() &&
             (std::isalnum(static_cast<unsigned char>(program[j])) || program[j] == '_'))
        ++j;
      words.emplace_back(i, j - i);
      i = j;
    } else {
      ++i;
    }
  }
  int checked = 0;
  for (int round = 0; round < 400; ++round) {
    std::vector<std::string> replacement(words.size());
    int swaps = 1 + int(random() % 4);
    for (int k = 0; k < swaps; ++k) {
      auto [at, length] = words[random() % words.size()];
      size_t target = random() % words.size();
      replacement[target] = program.substr(at, length);
    }
    std::string text;
    size_t last = 0;
    for (size_t w = 0; w < words.size(); ++w) {
      text += program.substr(last, words[w].first - last);
      text +=
          replacement[w].empty() ? program.substr(words[w].first, words[w].second) : replacement[w];
      last = words[w].first + words[w].second;
    }
    text += program.substr(last);
    int errors = 0;
    std::string output = compile_on_stack(text, COMPILER_STACK_BYTES, &errors);
    ASSERT_TRUE(well_formed(output)) << output << "\n--- source ---\n" << text;
    ASSERT_EQ(errors == 0, output == "m.kesl\n") << output << "\n--- source ---\n" << text;
    checked += output.find("unexpected symbol") == std::string::npos &&
               output.find("missing") == std::string::npos;
  }
  // Most variants must get past the parser to test the checker at all.
  EXPECT_GT(checked, 150);
}

}  // namespace
