// Diagnostics: the catalogue of message templates, the placeholder substitution and the
// two line formats. Every message about source code is a catalogue row raised by index.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <string_view>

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

// Prints diagnostic and note lines to one stream, flushing after each line.
class DIAGNOSTICS {
 public:
  DIAG_VARIABLES variables;

  void set_stream(std::ostream* stream) { stream_ = stream; }
  std::ostream& stream() const;
  void set(std::string_view name, std::string value) {
    variables.insert_or_assign(std::string(name), std::move(value));
  }

  // "{info}({line}): " + template, or "{info}: " + template when line is -1.
  void report(int index, int line);
  // Tab + "{info2}({line}): " + template, with info2 = the module's display name.
  void report_note(int index, const MODULE* module, int line);

 private:
  void write_line(std::string_view prefix, int index, int line);
  std::ostream* stream_ = nullptr;  // standard output when unset
};
