/*
 * Turns a catalogue index and the current placeholder values into a finished message and delivers
 * it. A report first stores its own values in the shared variables, then fills in the row's
 * template, and hands the record to the sink or, without one, to a console sink made for that
 * call. Values set by callers must therefore be in place before the report, and they stay there
 * for later ones.
 */
#include "semantic/diagnostics.h"

#include <iostream>
#include <iterator>

#include "semantic/model.h"

namespace {
struct ROW {
  const char* identifier;
  const char* text;
};
// The enumerators of DIAGNOSTIC_INDEX expand from the same rows, so an index is also a position
// here: row KSL1016 is found at DIAG_KSL1016.
constexpr ROW ROWS[] = {
#define DIAGNOSTIC(id, text) {#id, text},
#include "semantic/diagnostic_rows.def"
#undef DIAGNOSTIC
};
static_assert(std::size(ROWS) == DIAGNOSTIC_COUNT, "one row per index");
}  // namespace

// An index outside the catalogue gives an empty text instead of reading past the table.
const char* diagnostic_identifier(int index) {
  return index >= 0 && index < DIAGNOSTIC_COUNT ? ROWS[index].identifier : "";
}

const char* diagnostic_template(int index) {
  return index >= 0 && index < DIAGNOSTIC_COUNT ? ROWS[index].text : "";
}

std::string substitute(std::string_view text, const DIAG_VARIABLES& variables) {
  // With name = x, "a%{b {name}" becomes "a{b x": the "%" sends the first brace through ESCAPE as
  // plain text, the second opens NAME, and "}" looks the name up. A "%" at the very end is
  // dropped.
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

namespace {

void write_place(std::ostream& out, const std::string& module, int line) {
  out << module;
  // Only -1 means no line; a line of 0 would be printed as "(0)".
  if (line != -1) out << '(' << std::to_string(line) << ')';
  out << ": ";
}

}  // namespace

void CONSOLE_SINK::diagnostic(const DIAGNOSTIC_RECORD& record) {
  write_place(*out_, record.module, record.line);
  *out_ << record.text << '\n';
  out_->flush();
}

void CONSOLE_SINK::note(const DIAGNOSTIC_NOTE& note) {
  *out_ << '\t';
  write_place(*out_, note.module, note.line);
  *out_ << note.text << '\n';
  out_->flush();
}

void DIAGNOSTICS::report(int index, int line, long offset) {
  set("line", std::to_string(line));
  DIAGNOSTIC_RECORD record;
  record.code = diagnostic_identifier(index);
  record.module = substitute("{info}", variables);  // as written when no module is named
  record.line = line;
  record.offset = offset;
  record.text = substitute(diagnostic_template(index), variables);
  if (sink_) {
    sink_->diagnostic(record);
  } else {
    CONSOLE_SINK console(stream());
    console.diagnostic(record);
  }
}

// Overwrites {line} with the note's line but leaves {info} alone, so the next diagnostic still
// names the module being worked on.
void DIAGNOSTICS::report_note(int index, const MODULE* module, int line) {
  set("info2", module ? module->display_name : std::string());
  set("line", std::to_string(line));
  DIAGNOSTIC_NOTE note;
  note.code = diagnostic_identifier(index);
  note.module = module ? module->display_name : std::string();
  note.line = line;
  note.text = substitute(diagnostic_template(index), variables);
  if (sink_) {
    sink_->note(note);
  } else {
    CONSOLE_SINK console(stream());
    console.note(note);
  }
}
