// Diagnostics: the catalogue of message templates, the placeholder substitution, the
// records the stages raise and the sinks they go to. Every message about source code is a
// catalogue row raised by index; the console sink prints it in one of two line formats.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

enum DIAGNOSTIC_INDEX : int {
#define DIAGNOSTIC(id, text) DIAG_##id,
#include "semantic/diagnostic_rows.def"
#undef DIAGNOSTIC
  DIAGNOSTIC_COUNT
};

const char* diagnostic_identifier(int index);  // "KSL1016", "TOKEN_INFO", ...
const char* diagnostic_template(int index);

// Placeholder values by name; overwritten by the raisers, never cleared.
using DIAG_VARIABLES = std::map<std::string, std::string, std::less<>>;

// Replaces {name} by its value (an unknown name stays as written, braces included);
// "%" makes the next character literal, inside braces too. Values are not rescanned;
// a template that ends inside braces drops the unfinished name.
std::string substitute(std::string_view text, const DIAG_VARIABLES& variables);

struct MODULE;

// A place a diagnostic refers to besides its own: "see declaration of", "could be".
struct DIAGNOSTIC_NOTE {
  std::string code;    // the catalogue row's identifier ("KSL_SEEDECL_INFO", ...)
  std::string module;  // the module it points into, as named to the user; may be empty
  int line = -1;       // 1-based; -1 when the note has no line
  int column = -1;     // 1-based; -1 when not known
  std::string text;    // the message, its placeholders filled in
};

// One diagnostic as a stage raises it.
struct DIAGNOSTIC_RECORD {
  std::string code;    // the catalogue row's identifier: "KSL1016", "FILE_TOO_LARGE", ...
  std::string module;  // the module being worked on, as named to the user ({info})
  int line = -1;       // 1-based; -1 when the diagnostic has no line
  int column = -1;     // 1-based; -1 when not known (no stage counts columns yet)
  // The byte offset in the module's source of what the diagnostic is about (a syntax
  // error's token), from which a reader holding the text finds the column; -1 when not
  // known.
  long offset = -1;
  std::string text;                    // the message, its placeholders filled in, without the place
  std::vector<DIAGNOSTIC_NOTE> notes;  // kept by sinks that collect records
};

// Where the diagnostics of a run go. A note belongs to the diagnostic sent before it.
class DIAGNOSTIC_SINK {
 public:
  virtual ~DIAGNOSTIC_SINK() = default;
  virtual void diagnostic(const DIAGNOSTIC_RECORD& record) = 0;
  virtual void note(const DIAGNOSTIC_NOTE& note) = 0;
};

// Prints "module(12): text" ("module: text" without a line), a note as a tab and
// "module(12): text", flushing after each line: what kesl prints.
class CONSOLE_SINK : public DIAGNOSTIC_SINK {
 public:
  explicit CONSOLE_SINK(std::ostream& out) : out_(&out) {}
  void diagnostic(const DIAGNOSTIC_RECORD& record) override;
  void note(const DIAGNOSTIC_NOTE& note) override;

 private:
  std::ostream* out_;
};

// Keeps every record, each with its notes, in the order raised.
class DIAGNOSTIC_LIST : public DIAGNOSTIC_SINK {
 public:
  std::vector<DIAGNOSTIC_RECORD> records;
  void diagnostic(const DIAGNOSTIC_RECORD& record) override { records.push_back(record); }
  void note(const DIAGNOSTIC_NOTE& note) override {
    if (!records.empty()) records.back().notes.push_back(note);
  }
};

// Forms the records of catalogue rows from the placeholder values and sends them to the
// sink; without a sink of its own, to a console sink on the stream.
class DIAGNOSTICS {
 public:
  DIAG_VARIABLES variables;

  void set_stream(std::ostream* stream) { stream_ = stream; }
  std::ostream& stream() const;
  // Records go to `sink` (not owned; null: printed on the stream).
  void set_sink(DIAGNOSTIC_SINK* sink) { sink_ = sink; }
  DIAGNOSTIC_SINK* sink() const { return sink_; }
  void set(std::string_view name, std::string value) {
    variables.insert_or_assign(std::string(name), std::move(value));
  }

  // The row's diagnostic, at `line` (-1: none) of the module in {info}; `offset` as in
  // DIAGNOSTIC_RECORD.
  void report(int index, int line, long offset = -1);
  // The row's note, at `line` of `module` (its display name goes in {info2}).
  void report_note(int index, const MODULE* module, int line);

 private:
  std::ostream* stream_ = nullptr;  // standard output when unset
  DIAGNOSTIC_SINK* sink_ = nullptr;
};
