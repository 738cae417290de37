#include "source_generator.h"

#include <vector>

namespace {

// One unit of declarations; "@" stands for the unit's number so that names stay unique.
const char* const UNIT[] = {
    "// Unit @: a vector, an event and an automaton that uses them.",
    "struct Vec@ {",
    "  float x, y;",
    "  Vec@(float ax, float ay) { x = ax; y = ay; }",
    "  float length2() { return x * x + y * y; }",
    "}",
    "event Hit@ {",
    "  int power;",
    "  Hit@(int p) { power = p; }",
    "}",
    "auto Mover@ {",
    "  Vec@ position;",
    "  int count = 0;",
    "  out Hit@ hits;",
    "  step start {",
    "    count = count + 1;",
    "    if (count > 10) goto finish;",
    "    relax;",
    "  }",
    "  step finish { send Hit@(count) to this; }",
    "}",
    "/* compute@ mixes the arithmetic,",
    "   the loops and the literals of a typical body. */",
    "public static int compute@(int a, inout int b) {",
    "  int total = 0, stride = 3;",
    "  for (int i = 0; i < a; i++) {",
    "    total = total + i * b - (a % 7);",
    "    if (total >= 1000 && b != 0) total = total / b; else total += stride;",
    "  }",
    "  while (total > 100) total--;",
    "  string name = \"unit @ /* not a comment */\";",
    "  char c = '\\n';",
    "  double d = 1.5e3 + 2.;",
    "  float f = 0.25f;",
    "  return total;",
    "}",
};
constexpr int UNIT_LINES = sizeof(UNIT) / sizeof(UNIT[0]);

void append_line(std::string& out, const char* line, int unit) {
  const std::string number = std::to_string(unit);
  for (const char* p = line; *p; ++p) {
    if (*p == '@') out += number;
    else out += *p;
  }
  out += '\n';
}

}  // namespace

std::string generate_module(int lines) {
  std::string out;
  out.reserve(static_cast<size_t>(lines) * 32);
  int unit = 0;
  int written = 0;
  while (written + UNIT_LINES <= lines) {
    for (const char* line : UNIT) append_line(out, line, unit);
    written += UNIT_LINES;
    ++unit;
  }
  // Fill up with whole statements at top level: empty declarations keep the module valid.
  for (; written < lines; ++written) out += ";\n";
  return out;
}
