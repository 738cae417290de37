/*
 * Builds deterministic kesl source text of a requested number of lines. generate_project cuts the
 * total into modules and fills them with whole units from write_unit, which draws names through
 * WORDS and code through expression and condition, fed by one RANDOM seeded from the unit number.
 * A unit's function calls that of the unit before, and write_main calls that of unit 0; both
 * rebuild the name by replaying the other unit's first draws. The order of those draws must
 * therefore stay the same in all these places.
 */
#include "source_generator.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The vocabulary. Real programs reuse a few hundred identifiers in every file; these lists
// give fields, locals and parameters, methods and steps words of their own, so that names
// never collide within a scope. None is a keyword.
const char* const FIELD_WORDS[] = {
    "position", "velocity", "speed",   "count",    "total",    "width",  "height",   "depth",
    "radius",   "weight",   "scale",   "offset",   "limit",    "size",   "capacity", "level",
    "score",    "health",   "energy",  "power",    "range",    "angle",  "phase",    "delay",
    "timer",    "elapsed",  "ticks",   "frames",   "rate",     "ratio",  "factor",   "gain",
    "bias",     "mass",     "density", "friction", "gravity",  "spin",   "turn",     "heading",
    "distance", "margin",   "padding", "border",   "colour",   "alpha",  "shade",    "brightness",
    "contrast", "volume",   "pitch",   "tempo",    "balance",  "budget", "cost",     "price",
    "amount",   "quantity", "stock",   "demand",   "supply",   "charge", "current",  "voltage",
    "load",     "pressure", "heat",    "cold",     "moisture", "flow",   "level2",   "stage",
    "round",    "turns",    "moves",   "hits",     "misses",   "streak", "bonus",    "penalty",
    "credits",  "lives",    "ammo",    "fuel",     "armour",   "shield", "focus",    "stamina",
    "courage",
};
const char* const LOCAL_WORDS[] = {
    "i",     "j",     "k",     "n",     "m",     "a",     "b",     "c",    "d",    "x",
    "y",     "z",     "t",     "s",     "r",     "p",     "q",     "sum",  "acc",  "tmp",
    "val",   "res",   "lhs",   "rhs",   "lo",    "hi",    "mid",   "len",  "idx",  "pos",
    "step2", "delta", "diff",  "prev",  "next2", "first", "last",  "low",  "high", "base",
    "top",   "left",  "right", "dx",    "dy",    "dz",    "fx",    "fy",   "vx",   "vy",
    "ax",    "ay",    "u",     "v",     "w",     "h",     "e",     "f",    "g",    "part",
    "piece", "chunk", "item",  "entry", "slot",  "cell",  "node2", "key",  "tag",  "label",
    "mark",  "flag",  "seen",  "done",  "ok",    "found", "hit",   "miss",
};
const char* const METHOD_WORDS[] = {
    "update", "reset",  "apply",  "measure", "advance", "clamp",   "mix",    "blend",
    "merge",  "split",  "grow",   "shrink",  "move",    "rotate",  "push",   "pull",
    "fill",   "drain",  "store",  "load2",   "refresh", "settle",  "adjust", "tune",
    "probe",  "check",  "test",   "follow",  "track",   "aim",     "shoot",  "guard",
    "heal",   "boost",  "slow",   "pause",   "resume",  "restart", "finish", "prepare",
    "commit", "revert", "record", "replay",  "sample",  "filter",
};
// Leaves out "finish", which write_unit uses as a fixed step name inside the subauto.
const char* const STEP_WORDS[] = {
    "idle",    "start",  "warmup",    "running", "waiting", "cooling", "holding", "release",
    "falling", "rising", "searching", "chasing", "fleeing", "resting", "ending",  "again",
    "ready",   "armed",  "firing",    "reload",  "spawn",   "despawn", "intro",   "outro",
};
// No noun holds a digit, so the unit number put at the end keeps names of different units apart.
// Changing the length of this list changes the generated names, but the replays use the same
// length and still agree.
const char* const NOUNS[] = {
    "Ball",   "Vec",   "Point", "Rect",  "Color", "Body",   "Shape",  "Grid",   "Tile",  "Map",
    "Path",   "Wave",  "Beam",  "Ray",   "Cell",  "Unit",   "Team",   "Player", "Enemy", "Shot",
    "Timer",  "Clock", "Meter", "Gauge", "Panel", "Button", "Slider", "Sound",  "Track", "Light",
    "Camera", "Scene", "Level", "Door",  "Key",   "Chest",  "Coin",   "Gem",    "Trap",
};
const char* const VERBS[] = {
    "compute", "measure", "collect", "score", "spread", "sweep", "scan",  "count", "pack",  "route",
    "weigh",   "rank",    "sort",    "fold",  "trace",  "probe", "build", "wire",  "drive",
};
// Each entry is the source text of a literal with its own quotes and escapes, so \\n here puts a
// backslash and an n into the module, not a line break.
const char* const STRINGS[] = {
    "\"ready\"", "\"game over\"",           "\"level\"",   "\"score: \"",    "\"\"",
    "\"a, b\"",  "\"/* not a comment */\"", "\"line\\n\"", "\"tab\\tstop\"", "\"\\\"quoted\\\"\"",
};
const char* const COMMENTS[] = {
    "// Keeps the value in range: callers rely on it never going below zero.",
    "// The order matters here: the counter is read before it is advanced.",
    "// A cheap approximation is enough; the result is only compared.",
    "/* Runs once per frame; nothing here may block. */",
    "// Handles the event first, then falls back to the idle work.",
    "// See the step below for how the state is left.",
};

// Takes the array by reference so that its length comes from the type; a plain pointer does not
// compile.
template <class T, size_t N>
constexpr size_t count_of(T (&)[N]) {
  return N;
}

// A small deterministic generator: the text of a unit depends only on its number.
class RANDOM {
 public:
  // A state of 0 would yield zeros forever, since shifts and exclusive-or keep it 0. The added 1
  // prevents that for seed 0.
  explicit RANDOM(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<uint32_t>(state_ >> 11);
  }
  // Needs n above 0, as the remainder by 0 is undefined. Each call uses exactly one draw, which
  // the replays of another unit's names count on.
  int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
  // chance(30) is true for the draws 0 to 29.
  bool chance(int percent) { return below(100) < percent; }

 private:
  uint64_t state_;
};

// Draws distinct words of one list.
class WORDS {
 public:
  // Keeps a reference to the generator, which must outlive this object. Words are distinct only
  // within one WORDS, so two objects over the same list can return the same word.
  template <size_t N>
  WORDS(RANDOM& random, const char* const (&list)[N]) : random_(random), list_(list), size_(N) {}
  std::string take() {
    // Draws again after a repeat, so taking more words than the list holds would never return; the
    // largest use takes 9. Repeats make the number of draws vary, which is why the replayed names
    // are drawn before any WORDS is used.
    for (;;) {
      int i = random_.below(static_cast<int>(size_));
      bool used = false;
      for (int u : used_) used = used || u == i;
      if (!used) {
        used_.push_back(i);
        return list_[i];
      }
    }
  }

 private:
  RANDOM& random_;
  const char* const* list_;
  size_t size_;
  std::vector<int> used_;
};

struct VARIABLE {
  std::string name;
  bool is_float;
};

// Writes lines and counts them.
class WRITER {
 public:
  // Counts one line per call, so text must not contain a line break of its own.
  void line(int indent, const std::string& text) {
    out_.append(static_cast<size_t>(indent) * 2, ' ');
    out_ += text;
    out_ += '\n';
    ++lines_;
  }
  void append(const WRITER& other) {
    out_ += other.out_;
    lines_ += other.lines_;
  }
  int lines() const { return lines_; }
  // Gives write access so that generate_project can move the text out; the line count stays valid
  // after that.
  std::string& text() { return out_; }

 private:
  std::string out_;
  int lines_ = 0;
};

// One of the small integers real code is full of; `from` skips the first ones (from 2:
// no 0 or 1).
std::string int_literal(RANDOM& r, int from = 0) {
  static const char* const common[] = {"0", "1", "2", "3", "4", "7", "10", "16", "100", "255"};
  // With from = 2, below(8) gives 0 to 7, which selects indexes 2 to 9, the literals "2" to "255".
  return common[from + r.below(static_cast<int>(count_of(common)) - from)];
}

std::string float_literal(RANDOM& r) {
  static const char* const common[] = {"0.0f", "0.5f",  "1.0f",   "2.0f",  "0.25f",
                                       "1.5f", "10.0f", "0.001f", "3.14f", "100.0f"};
  return common[r.below(static_cast<int>(count_of(common)))];
}

// An expression of type int or float over `variables` (of the same type only, as kesl
// has no implicit conversions; casts are written out).
std::string expression(RANDOM& r, const std::vector<VARIABLE>& variables, bool is_float,
                       int depth) {
  // Points into the caller's vector, which does not change during the call.
  std::vector<const VARIABLE*> same;
  for (const VARIABLE& v : variables)
    if (v.is_float == is_float) same.push_back(&v);
  // Depth 0 always ends in a name or a literal, which bounds the recursion; deeper calls stop
  // early in 30 percent of the cases.
  if (depth <= 0 || r.chance(30)) {
    // Without a variable of the wanted type the result is a literal.
    if (!same.empty() && r.chance(75))
      return same[static_cast<size_t>(r.below(static_cast<int>(same.size())))]->name;
    return is_float ? float_literal(r) : int_literal(r);
  }
  static const char* const int_ops[] = {" + ", " - ", " * ", " / ", " % "};
  static const char* const float_ops[] = {" + ", " - ", " * ", " / "};
  // Values 3, 4 and 5 all reach the default, so half of the draws here give a binary operation.
  switch (r.below(6)) {
    case 0: return "(" + expression(r, variables, is_float, depth - 1) + ")";
    case 1: {
      // A cast from the other numeric type.
      std::string operand = expression(r, variables, !is_float, 0);
      // The operand was built with depth 0 and is a single name or literal, so the cast applies to
      // all of it.
      return std::string(is_float ? "(float)" : "(int)") + operand;
    }
    // Depth 0 also keeps a second minus out of the operand; two in a row would read as a
    // decrement.
    case 2: return "-" + expression(r, variables, is_float, 0);
    default: {
      // The bounds 4 and 5 are the lengths of the two operator lists; floats get no remainder.
      const char* op = is_float ? float_ops[r.below(4)] : int_ops[r.below(5)];
      // Divisors are literals other than 0, as careful code has them.
      std::string right = op[1] == '/' || op[1] == '%'
                              ? (is_float ? "2.0f" : int_literal(r, 2))
                              : expression(r, variables, is_float, depth - 1);
      // No parentheses are added, so precedence may regroup the text: x + y joined with * 3 reads
      // as x + (y * 3). All parts have the same type, so it still type-checks.
      return expression(r, variables, is_float, depth - 1) + op + right;
    }
  }
}

// Both sides of a comparison share one type. A quarter of the conditions add another one, so the
// recursion ends after 1.33 comparisons on average.
std::string condition(RANDOM& r, const std::vector<VARIABLE>& variables) {
  static const char* const compare[] = {" < ", " <= ", " > ", " >= ", " == ", " != "};
  bool is_float = r.chance(40);
  std::string c = expression(r, variables, is_float, 1) + compare[r.below(6)] +
                  expression(r, variables, is_float, 1);
  if (r.chance(25)) c += (r.chance(50) ? " && " : " || ") + condition(r, variables);
  return c;
}

// One unit: a struct, an event, an automaton using both, and two global functions; `u` is
// the unit's number, which keeps the type and function names unique in the project.
void write_unit(WRITER& w, int u) {
  // Unit u uses seed u + 1, so seed u repeats the draws of unit u - 1.
  RANDOM r(static_cast<uint64_t>(u) + 1);
  const std::string n = std::to_string(u);
  auto noun = [&] { return std::string(NOUNS[r.below(static_cast<int>(count_of(NOUNS)))]); };
  // Three draws in this order, for S, E and A, then a fourth for the verb of F. A draw added or
  // moved here must be matched in previous_f and write_main.
  const std::string S = noun() + n, E = noun() + "Event" + n, A = noun() + "Auto" + n;
  const std::string F = VERBS[r.below(static_cast<int>(count_of(VERBS)))] + S;
  // F can also begin with "drive", but A has "Auto" before its number, so the two function names
  // differ.
  const std::string G = std::string("drive") + A;
  // The function of the unit before, which F calls (unit 0 calls itself).
  const std::string previous_s = [&] {
    if (u == 0) return S;
    RANDOM p(static_cast<uint64_t>(u));
    // The first draw of the earlier unit chose the noun of its struct: for u = 5, seed 5 repeats
    // unit 4 and the name ends in 4.
    return std::string(NOUNS[p.below(static_cast<int>(count_of(NOUNS)))]) + std::to_string(u - 1);
  }();
  const std::string previous_f = [&] {
    if (u == 0) return F;
    RANDOM p(static_cast<uint64_t>(u));
    // Skips the three noun draws so that the next one gives the verb.
    p.below(static_cast<int>(count_of(NOUNS)));
    p.below(static_cast<int>(count_of(NOUNS)));
    p.below(static_cast<int>(count_of(NOUNS)));
    return VERBS[p.below(static_cast<int>(count_of(VERBS)))] + previous_s;
  }();

  // struct S: a value type with two constructors and three methods.
  {
    WORDS fields(r, FIELD_WORDS), locals(r, LOCAL_WORDS), methods(r, METHOD_WORDS);
    std::string fx = fields.take(), fy = fields.take(), fn = fields.take();
    std::string a = locals.take(), b = locals.take(), k = locals.take(), o = locals.take();
    std::string m1 = methods.take(), m2 = methods.take(), m3 = methods.take();
    w.line(0, COMMENTS[r.below(static_cast<int>(count_of(COMMENTS)))]);
    w.line(0, "struct " + S + " {");
    w.line(1, "float " + fx + ", " + fy + ";");
    w.line(1, "int " + fn + ";");
    w.line(1, S + "() { " + fx + " = 0.0f; " + fy + " = 0.0f; " + fn + " = 0; }");
    w.line(1, S + "(float " + a + ", float " + b + ") { " + fx + " = " + a + "; " + fy + " = " + b +
                  "; " + fn + " = 1; }");
    w.line(1, "float " + m1 + "() { return " + fx + " * " + fx + " + " + fy + " * " + fy + "; }");
    w.line(1, "void " + m2 + "(float " + k + ") {");
    // Lists just the numeric names visible in the method; an expression may use any of them, so a
    // name out of scope here would break the generated program.
    std::vector<VARIABLE> vars = {{fx, true}, {fy, true}, {fn, false}, {k, true}};
    w.line(2, fx + " = " + expression(r, vars, true, 2) + ";");
    w.line(2, fy + " = " + fy + " * " + k + ";");
    w.line(2, fn + "++;");
    w.line(1, "}");
    w.line(1, "bool " + m3 + "(" + S + " " + o + ") { return " + fx + " == " + o + "." + fx +
                  " && " + fn + " <= " + o + "." + fn + "; }");
    w.line(0, "}");
    w.line(0, "");

    // event E: a queued or sent message with its field-wise constructor.
    WORDS event_fields(r, FIELD_WORDS);
    std::string e1 = event_fields.take(), e2 = event_fields.take();
    w.line(0, "event " + E + " {");
    w.line(1, "int " + e1 + ";");
    w.line(1, "float " + e2 + ";");
    w.line(0, "}");
    w.line(0, "");

    // auto A: fields with initialisers, an out list, a method, steps and a subauto.
    WORDS auto_fields(r, FIELD_WORDS), auto_locals(r, LOCAL_WORDS), steps(r, STEP_WORDS),
        auto_methods(r, METHOD_WORDS);
    std::string outs = auto_fields.take(), held = auto_fields.take(), f1 = auto_fields.take(),
                f2 = auto_fields.take(), f3 = auto_fields.take(), f4 = auto_fields.take();
    std::string s1 = steps.take(), s2 = steps.take(), s3 = steps.take(), sub = steps.take();
    std::string p1 = auto_locals.take(), p2 = auto_locals.take(), l1 = auto_locals.take(),
                l2 = auto_locals.take();
    std::string am = auto_methods.take();
    w.line(0, "auto " + A + " {");
    w.line(1, "out " + E + " " + outs + ";");
    w.line(1, S + " " + held + ";");
    w.line(1, "int " + f1 + " = 0, " + f2 + " = " + int_literal(r) + ";");
    w.line(1, "float " + f3 + " = " + float_literal(r) + ";");
    w.line(1, "string " + f4 + " = " + STRINGS[r.below(static_cast<int>(count_of(STRINGS)))] + ";");
    w.line(0, "");
    w.line(1, A + "(int " + p1 + ") {");
    w.line(2, f1 + " = " + p1 + ";");
    w.line(2, held + " = " + S + "(" + float_literal(r) + ", " + float_literal(r) + ");");
    w.line(1, "}");
    w.line(0, "");
    // The struct and string fields are left out because expression handles only int and float.
    std::vector<VARIABLE> avars = {{f1, false}, {f2, false}, {f3, true}, {p1, false}, {p2, true}};
    w.line(1, "int " + am + "(int " + p1 + ", float " + p2 + ") {");
    w.line(2, "int " + l1 + " = " + expression(r, avars, false, 2) + ";");
    // Added after its declaration is written, so the initialiser cannot read the variable it
    // declares. The same order is kept for the locals below.
    avars.push_back({l1, false});
    w.line(2, "float " + l2 + " = " + expression(r, avars, true, 2) + ";");
    avars.push_back({l2, true});
    w.line(2, "if (" + condition(r, avars) + ") {");
    w.line(3, l1 + " = " + expression(r, avars, false, 3) + ";");
    w.line(3, held + "." + m2 + "(" + l2 + ");");
    w.line(2, "} else {");
    w.line(3, f3 + " = " + f3 + " + " + held + "." + m1 + "();");
    w.line(2, "}");
    w.line(2, "return " + l1 + " + " + f2 + ";");
    w.line(1, "}");
    w.line(0, "");
    w.line(1, "step " + s1 + " {");
    w.line(2, f1 + " = " + f1 + " + 1;");
    w.line(2, "if (" + f1 + " > " + int_literal(r) + ") goto " + s2 + ";");
    w.line(2, "relax;");
    w.line(1, "}");
    w.line(1, "step " + s2 + " {");
    w.line(2, "on " + E + " {");
    w.line(3, f2 + " = " + f2 + " + event." + e1 + ";");
    w.line(3, f3 + " = " + f3 + " * event." + e2 + ";");
    // Passes an int and a float, in the field order of E.
    w.line(3, outs + "(event." + e1 + ", event." + e2 + ");");
    w.line(3, "goto " + s3 + ";");
    w.line(2, "}");
    w.line(2, "int " + l1 + " = 0;");
    w.line(2, "while (" + l1 + " < " + f4 + ".length) {");
    w.line(3, l1 + "++;");
    w.line(3, "relax step;");
    w.line(2, "}");
    w.line(1, "}");
    w.line(1, "step " + s3 + ";");
    w.line(0, "");
    w.line(1, "subauto " + sub + " {");
    w.line(2, "on " + E + " {");
    w.line(3, "if (event." + e1 + " > " + f2 + ") " + f2 + " = event." + e1 + ";");
    // Refers to the step declared at the end of this subauto.
    w.line(3, "goto finish;");
    w.line(2, "}");
    w.line(2, f1 + "--;");
    w.line(2, "relax step;");
    w.line(2, "step finish;");
    w.line(1, "}");
    w.line(0, "}");
    w.line(0, "");

    // F: loops, branches, a string, a char and a call of the unit before.
    WORDS flocals(r, LOCAL_WORDS);
    std::string fa = flocals.take(), fb = flocals.take(), fv = flocals.take(), t1 = flocals.take(),
                t2 = flocals.take(), t3 = flocals.take(), ti = flocals.take(), ts = flocals.take(),
                tc = flocals.take();
    std::vector<VARIABLE> fvars = {{fa, false}, {fb, false}};
    w.line(0, "int " + F + "(int " + fa + ", inout int " + fb + ", " + S + " " + fv + ") {");
    w.line(1, "int " + t1 + " = 0, " + t2 + " = " + expression(r, fvars, false, 2) + ";");
    // t1 and t2 share one declaration, so both are added only once it is complete.
    fvars.push_back({t1, false});
    fvars.push_back({t2, false});
    w.line(1, "float " + t3 + " = " + fv + "." + m1 + "();");
    fvars.push_back({t3, true});
    w.line(1, "for (int " + ti + " = 0; " + ti + " < " + fa + "; " + ti + "++) {");
    fvars.push_back({ti, false});
    w.line(2, t1 + " = " + expression(r, fvars, false, 3) + ";");
    // The only division by a variable in the generated code, hence the test against 0 in front of
    // it.
    w.line(2, "if (" + t1 + " >= 1000 && " + fb + " != 0) " + t1 + " = " + t1 + " / " + fb +
                  "; else " + t1 + " = " + t1 + " + " + t2 + ";");
    // Removes the loop counter, which is out of scope after the loop. It must still be the last
    // entry at this point.
    fvars.pop_back();
    w.line(1, "}");
    w.line(1, "while (" + t1 + " > 100) " + t1 + "--;");
    w.line(1, "string " + ts + " = " + STRINGS[r.below(static_cast<int>(count_of(STRINGS)))] + ";");
    w.line(1, "char " + tc + " = '" + static_cast<char>('a' + r.below(26)) + "';");
    w.line(1, "if (" + ts + ".length > 3 || " + tc + " == 'x') " + t3 + " = " +
                  expression(r, fvars, true, 2) + ";");
    w.line(1, "do {");
    w.line(2, t2 + " = " + t2 + " / 2;");
    // The loop ends for every literal, as none is negative and halving brings t2 down to 0: with
    // t2 = 20 and the literal 7 it passes 10 and stops at 5.
    w.line(1, "} while (" + t2 + " > " + int_literal(r) + ")");
    w.line(1, fb + " = " + fb + " + (int)" + t3 + ";");
    // The argument shrinks by 1 per call and is tested first, so the chain through earlier units
    // ends, even in unit 0, which calls itself. From 3 it goes through 2 and 1 to 0.
    w.line(1, "if (" + fa + " > 0) " + t1 + " = " + t1 + " + " + previous_f + "(" + fa + " - 1, " +
                  fb + ", " + previous_s + "(" + t3 + ", 1.0f));");
    w.line(1, "return " + t1 + " > " + t2 + " ? " + t1 + " : " + t2 + ";");
    w.line(0, "}");
    w.line(0, "");

    // G: creates the automaton, subscribes to its out list, sends and posts events.
    WORDS glocals(r, LOCAL_WORDS);
    std::string g1 = glocals.take(), g2 = glocals.take(), g3 = glocals.take();
    w.line(0, "void " + G + "(int " + g1 + ") {");
    w.line(1, A + " " + g2 + " = new " + A + "(" + g1 + ");");
    w.line(1, g2 + "." + outs + " += " + g2 + "." + sub + ";");
    w.line(1, "for (int " + g3 + " = 0; " + g3 + " < " + g1 + "; " + g3 + "++) {");
    // The loop counter and a float literal match the int and float fields of E.
    w.line(2, "send " + E + "(" + g3 + ", " + float_literal(r) + ") to " + g2 + ";");
    w.line(2, g2 + ".auto();");
    w.line(1, "}");
    w.line(1, g2 + "." + outs + " -= " + g2 + ";");
    w.line(0, "}");
    w.line(0, "");
  }
}

void write_main(WRITER& w) {
  // The seed of unit 0, replayed in the order of write_unit: struct noun, two skipped nouns, verb.
  RANDOM r(1);
  std::string S = std::string(NOUNS[r.below(static_cast<int>(count_of(NOUNS)))]) + "0";
  r.below(static_cast<int>(count_of(NOUNS)));
  r.below(static_cast<int>(count_of(NOUNS)));
  std::string F = VERBS[r.below(static_cast<int>(count_of(VERBS)))] + S;
  w.line(0, "// The entry point: runs the first unit's function on the argument count.");
  w.line(0, "int main(string[] args) {");
  // k is a variable because F takes its second parameter as inout.
  w.line(1, "int n = args.length, k = 1;");
  w.line(1, "return " + F + "(n, k, " + S + "(1.0f, 2.0f)) % 2;");
  w.line(0, "}");
  w.line(0, "");
}

std::string module_name(size_t index) {
  std::string digits = std::to_string(index);
  // Pads to four digits, so 7 gives m0007.kesl and names sort in creation order up to m9999.kesl.
  // The check benchmark pairs its streams with sorted modules by that order.
  return "m" + std::string(digits.size() < 4 ? 4 - digits.size() : 0, '0') + digits + ".kesl";
}

}  // namespace

// The modules add up to exactly the requested lines; zero or a negative number gives an empty
// project.
std::vector<GENERATED_MODULE> generate_project(int lines) {
  std::vector<GENERATED_MODULE> modules;
  int unit = 0;
  int written = 0;
  while (written < lines) {
    // The last module gets only the lines that remain.
    const int budget = std::min(MODULE_LINES, lines - written);
    WRITER module;
    // Units are written whole; a unit that would not fit starts the next module, and
    // comment lines fill the rest.
    for (;;) {
      WRITER piece;
      // A unit that does not fit is thrown away and written again for the next module, with the
      // same text because its number is the seed.
      write_unit(piece, unit);
      // The entry point travels with unit 0, whose function it calls, and so lands in the same
      // module.
      if (unit == 0) write_main(piece);
      // A unit takes 104 lines, so after the first module a budget of 250 holds two units and 42
      // filler lines. A budget below 104 gives a module of filler only.
      if (module.lines() + piece.lines() > budget) break;
      module.append(piece);
      ++unit;
    }
    while (module.lines() < budget) module.line(0, "// (end of module)");
    // The name uses the size before the insertion, so numbering starts at 0.
    modules.push_back({module_name(modules.size()), std::move(module.text()), module.lines()});
    written += module.lines();
  }
  return modules;
}
