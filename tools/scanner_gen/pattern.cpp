// Recursive-descent compiler from the pattern syntax to Thompson NFA fragments.
#include <cctype>

#include "nfa.h"

namespace {

// {name} references may nest; a definition that refers to itself would never end.
constexpr int MAX_DEFINITION_DEPTH = 32;

// Compiles one text in a single left-to-right pass. On success a parsing method leaves pos_ just
// past what it took, and the end state it hands back has no outgoing edges yet, so that callers
// can link onwards from it. A failed compile leaves the states made so far in the NFA.
class PATTERN_COMPILER {
 public:
  PATTERN_COMPILER(const std::string& text, const DEFINITIONS& definitions, NFA& nfa, int depth)
      : text_(text), definitions_(definitions), nfa_(nfa), depth_(depth) {}

  bool compile(FRAGMENT* out, std::string* error) {
    // alternation() stops at a ')' without complaint, so it is at_end() that rejects the stray one
    // in "a)".
    bool ok = alternation(out) && at_end();
    if (!ok) *error = error_.empty() ? "bad pattern" : error_;
    return ok;
  }

 private:
  bool fail(const std::string& message) {
    // A message from a nested definition already has its own offset and text, and each outer level
    // appends its own: "undefined name {x} at offset 0 of {x} at offset 3 of abc{y}".
    if (error_.empty()) error_ = message + " at offset " + std::to_string(pos_) + " of " + text_;
    return false;
  }
  bool at_end() { return pos_ == text_.size() || fail("unexpected character"); }
  bool more() const { return pos_ < text_.size(); }
  char peek() const { return text_[pos_]; }

  FRAGMENT byte_edge(const BYTE_SET& set) {
    // States are held by index, because new_state() may move the vector and would invalidate a
    // reference.
    FRAGMENT f{nfa_.new_state(), nfa_.new_state()};
    nfa_.states[f.start].on = set;
    nfa_.states[f.start].target = f.end;
    return f;
  }
  FRAGMENT empty() {
    FRAGMENT f{nfa_.new_state(), nfa_.new_state()};
    nfa_.states[f.start].empty_edges.push_back(f.end);
    return f;
  }
  void link(int from, int to) { nfa_.states[from].empty_edges.push_back(to); }
  FRAGMENT concat(FRAGMENT a, FRAGMENT b) {
    link(a.end, b.start);
    return {a.start, b.end};
  }

  // alternation := sequence ('|' sequence)*
  bool alternation(FRAGMENT* out) {
    // A lone sequence is returned as it is. With a '|', all branches share one new start and end,
    // and a branch may be empty: "a|" matches "a" or nothing.
    FRAGMENT first;
    if (!sequence(&first)) return false;
    if (!more() || peek() != '|') {
      *out = first;
      return true;
    }
    FRAGMENT whole{nfa_.new_state(), nfa_.new_state()};
    link(whole.start, first.start);
    link(first.end, whole.end);
    while (more() && peek() == '|') {
      ++pos_;
      FRAGMENT next;
      if (!sequence(&next)) return false;
      link(whole.start, next.start);
      link(next.end, whole.end);
    }
    *out = whole;
    return true;
  }

  // sequence := repeated* (an empty sequence matches the empty text)
  bool sequence(FRAGMENT* out) {
    // Starting from an empty fragment lets "()" compile and gives the loop something to append to.
    FRAGMENT result = empty();
    while (more() && peek() != '|' && peek() != ')') {
      FRAGMENT next;
      if (!repeated(&next)) return false;
      result = concat(result, next);
    }
    *out = result;
    return true;
  }

  // repeated := atom ('*' | '+' | '?')*
  bool repeated(FRAGMENT* out) {
    FRAGMENT f;
    if (!atom(&f)) return false;
    // Operators stack from left to right, so "a+?" is an optional "a+", not a lazy match.
    while (more() && (peek() == '*' || peek() == '+' || peek() == '?')) {
      char op = text_[pos_++];
      // The new outer states keep the loop edge inside: f.end may lead back to f.start, while
      // r.end stays free of edges for the caller.
      FRAGMENT r{nfa_.new_state(), nfa_.new_state()};
      link(r.start, f.start);
      link(f.end, r.end);
      // '?' gets only this bypass, '+' only the loop below, and '*' both.
      if (op != '+') link(r.start, r.end);
      if (op != '?') link(f.end, f.start);
      f = r;
    }
    *out = f;
    return true;
  }

  bool atom(FRAGMENT* out) {
    if (!more()) return fail("pattern expected");
    char c = peek();
    if (c == '(') {
      ++pos_;
      if (!alternation(out)) return false;
      if (!more() || peek() != ')') return fail("')' expected");
      ++pos_;
      return true;
    }
    if (c == '"') return quoted(out);
    if (c == '[') return byte_class(out);
    if (c == '{') return reference(out);
    // These bytes need quotes or a backslash to stand for themselves. '|' and ')' do not get here,
    // since sequence() stops at them. '.' has no special meaning and is a plain byte.
    if (c == '*' || c == '+' || c == '?' || c == ']' || c == '}' ||
        std::isspace(static_cast<unsigned char>(c)))
      return fail("unexpected character");
    int b;
    if (!one_byte(&b)) return false;
    BYTE_SET set;
    set.set(b);
    *out = byte_edge(set);
    return true;
  }

  // One byte, plain or escaped.
  bool one_byte(int* out) {
    if (!more()) return fail("byte expected");
    // The cast keeps bytes from 0x80 up in 128..255; as a negative char they would be no valid
    // index into a BYTE_SET.
    unsigned char c = static_cast<unsigned char>(text_[pos_++]);
    if (c != '\\') {
      *out = c;
      return true;
    }
    if (!more()) return fail("escape expected");
    // Letters other than n, t, r and x, and all digits and signs, stand for themselves, so \0 is
    // the digit '0'.
    char e = text_[pos_++];
    if (e == 'n')
      *out = '\n';
    else if (e == 't')
      *out = '\t';
    else if (e == 'r')
      *out = '\r';
    else if (e == 'x') {
      // Exactly two digits are taken: \x412 is the byte 0x41 followed by a plain '2'.
      if (pos_ + 2 > text_.size() || !std::isxdigit(static_cast<unsigned char>(text_[pos_])) ||
          !std::isxdigit(static_cast<unsigned char>(text_[pos_ + 1])))
        return fail("two hex digits expected");
      *out = std::stoi(text_.substr(pos_, 2), nullptr, 16);
      pos_ += 2;
    } else {
      *out = static_cast<unsigned char>(e);
    }
    return true;
  }

  bool quoted(FRAGMENT* out) {
    ++pos_;
    // Each byte becomes its own edge in a chain; with no bytes, "" stays an empty fragment that
    // matches the empty text.
    FRAGMENT result = empty();
    while (more() && peek() != '"') {
      int b;
      if (!one_byte(&b)) return false;
      BYTE_SET set;
      set.set(b);
      result = concat(result, byte_edge(set));
    }
    if (!more()) return fail("closing '\"' expected");
    ++pos_;
    *out = result;
    return true;
  }

  bool byte_class(FRAGMENT* out) {
    ++pos_;
    bool negated = more() && peek() == '^';
    if (negated) ++pos_;
    BYTE_SET set;
    // A ']' closes the class even in first place, so it must be written \] to be a member. "[]" is
    // therefore an error, while "[^]" flips an empty set into all 256 bytes.
    while (more() && peek() != ']') {
      int low, high;
      if (!one_byte(&low)) return false;
      high = low;
      // A '-' right before the ']' is a plain byte: "[a-]" holds 'a' and '-', "[a-c]" holds three
      // letters.
      if (pos_ + 1 < text_.size() && peek() == '-' && text_[pos_ + 1] != ']') {
        ++pos_;
        if (!one_byte(&high)) return false;
      }
      if (high < low) return fail("empty range");
      for (int b = low; b <= high; ++b) set.set(b);
    }
    if (!more()) return fail("']' expected");
    ++pos_;
    // The complement is taken over all 256 bytes, so [^"] also matches a newline unless \n is
    // listed.
    if (negated) set.flip();
    if (set.none()) return fail("empty byte class");
    *out = byte_edge(set);
    return true;
  }

  bool reference(FRAGMENT* out) {
    size_t close = text_.find('}', pos_);
    if (close == std::string::npos) return fail("'}' expected");
    std::string name = text_.substr(pos_ + 1, close - pos_ - 1);
    auto found = definitions_.find(name);
    if (found == definitions_.end()) return fail("undefined name {" + name + "}");
    // The outermost pattern has depth 0, so a definition like a = {a} is stopped here once 32
    // levels are open.
    if (depth_ >= MAX_DEFINITION_DEPTH) return fail("definitions nest too deeply");
    std::string error;
    // Each use compiles the definition again into fresh states. Shared states would let a match
    // enter through one use and leave through another. The result acts as a group, so {name}*
    // repeats the whole definition.
    PATTERN_COMPILER inner(found->second, definitions_, nfa_, depth_ + 1);
    if (!inner.compile(out, &error)) return fail(error);
    // Moved only after success, so that the errors above point at the '{'.
    pos_ = close + 1;
    return true;
  }

  const std::string& text_;
  const DEFINITIONS& definitions_;
  NFA& nfa_;
  int depth_;
  size_t pos_ = 0;
  std::string error_;
};

}  // namespace

bool compile_pattern(const std::string& pattern, const DEFINITIONS& definitions, NFA& nfa,
                     FRAGMENT* out, std::string* error) {
  return PATTERN_COMPILER(pattern, definitions, nfa, 0).compile(out, error);
}
