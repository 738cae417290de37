// #line directives of a generated C file. While a kesl source line is set, every C line
// written is attributed to it; without one (declarations at file scope) the lines are
// attributed to their own place in the C file again. A directive is written only where the
// C compiler's own count would attribute a line elsewhere: before each C line of a kesl
// line that takes several, none between kesl lines that follow each other.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

class LINE_DIRECTIVES {
 public:
  // `source_path` names the module's .kesl file and `c_path` the C file, both as the C
  // compiler is to report them.
  LINE_DIRECTIVES(std::string source_path, std::string c_path);

  // The kesl line the following C lines belong to; 0 or less: none.
  void set_source_line(int line) { source_line_ = line > 0 ? line : 0; }
  int source_line() const { return source_line_; }

  // Writes `text` (whole lines, each ended by a line feed), with a directive before it
  // when its attribution needs one.
  void write(std::ostream& out, std::string_view text);

 private:
  std::string source_path_, c_path_;  // as C string literals, quotes included
  int source_line_ = 0;
  int written_ = 0;  // physical lines written so far
  // Where the C compiler places the next line without a directive.
  bool assumed_in_source_ = false;
  int assumed_line_ = 1;
};

// `path` as a C string literal.
std::string c_string_literal(std::string_view path);

// Sets the kesl line for the lifetime of the scope and restores the previous one after;
// does nothing when there are no directives.
class SOURCE_LINE_SCOPE {
 public:
  SOURCE_LINE_SCOPE(LINE_DIRECTIVES* directives, int line)
      : directives_(directives), saved_(directives ? directives->source_line() : 0) {
    if (directives_) directives_->set_source_line(line);
  }
  ~SOURCE_LINE_SCOPE() {
    if (directives_) directives_->set_source_line(saved_);
  }
  SOURCE_LINE_SCOPE(const SOURCE_LINE_SCOPE&) = delete;
  SOURCE_LINE_SCOPE& operator=(const SOURCE_LINE_SCOPE&) = delete;

 private:
  LINE_DIRECTIVES* directives_;
  int saved_;
};
