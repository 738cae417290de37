#include "semantic/diagnostics.h"

#include <iostream>
#include <iterator>

#include "semantic/model.h"

namespace {
struct ROW {
  const char* identifier;
  const char* text;
};
constexpr ROW ROWS[] = {
#define DIAGNOSTIC(id, text) {#id, text},
#include "semantic/diagnostic_rows.def"
#undef DIAGNOSTIC
};
static_assert(std::size(ROWS) == DIAGNOSTIC_COUNT, "one row per index");
}  // namespace

const char* diagnostic_identifier(int index) {
  return index >= 0 && index < DIAGNOSTIC_COUNT ? ROWS[index].identifier : "";
}

const char* diagnostic_template(int index) {
  return index >= 0 && index < DIAGNOSTIC_COUNT ? ROWS[index].text : "";
}

std::string substitute(std::string_view text, const DIAG_VARIABLES& variables) {
  enum { TEXT, ESCAPE, NAME, NAME_ESCAPE } state = TEXT;
  std::string out, name;
  for (char c : text) {
    switch (state) {
      case TEXT:
        if (c == '%')
          state = ESCAPE;
        else if (c == '{') {
          name.clear();
          state = NAME;
        } else
          out += c;
        break;
      case ESCAPE:
        out += c;
        state = TEXT;
        break;
      case NAME:
        if (c == '%')
          state = NAME_ESCAPE;
        else if (c == '}') {
          auto found = variables.find(name);
          if (found != variables.end())
            out += found->second;
          else
            out += "{" + name + "}";
          state = TEXT;
        } else
          name += c;
        break;
      case NAME_ESCAPE:
        name += c;
        state = NAME;
        break;
    }
  }
  return out;
}

std::ostream& DIAGNOSTICS::stream() const { return stream_ ? *stream_ : std::cout; }

void DIAGNOSTICS::write_line(std::string_view prefix, int index, int line) {
  set("line", std::to_string(line));
  std::string text(prefix);
  text += diagnostic_template(index);
  std::ostream& out = stream();
  out << substitute(text, variables) << '\n';
  out.flush();
}

void DIAGNOSTICS::report(int index, int line) {
  write_line(line == -1 ? "{info}: " : "{info}({line}): ", index, line);
}

void DIAGNOSTICS::report_note(int index, const MODULE* module, int line) {
  set("info2", module ? module->display_name : std::string());
  write_line(line == -1 ? "\t{info2}: " : "\t{info2}({line}): ", index, line);
}
