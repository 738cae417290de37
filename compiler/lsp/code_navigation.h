// What a name in a checked project refers to, and what an editor shows for it: the
// declaration it goes to, the hover text, a module's outline and the completions.
//
// Names are resolved through the checker's own results first: the intermediate code of
// the body that holds the cursor's line records, per instruction, the callee, the local or
// parameter, the member read and the value's type. Names the code does not mention (types
// in declarations, steps, out lists, members of the enclosing type, globals) are looked up
// in the model. Positions are byte offsets into the checked texts; the compiler records
// lines, and the scanner finds the column of a name on its line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "lsp/project_check.h"

struct SCANNED_TOKEN {
  int kind = 0;
  std::string text;
  size_t offset = 0;
};

// The tokens of a source text, the end of input excluded.
std::vector<SCANNED_TOKEN> scan_tokens(const std::string& text);
// The identifier touching `offset` (inside it or right after it), if any.
std::optional<SCANNED_TOKEN> identifier_at(const std::vector<SCANNED_TOKEN>& tokens, size_t offset);
// The text with the statement being typed at `cursor` made blank: from the end of the
// statement before it (a ";", "{" or "}") to the end of the cursor's line, short of a
// brace after the cursor. Every blanked byte but a line feed becomes a space, so lines
// and offsets stay where they were. A statement left at "b." does not parse; without it
// the rest of the text may check, with the locals declared above the cursor.
std::string without_statement_at(const std::string& text, size_t cursor);

enum SYMBOL_KIND : int {
  SYMBOL_TYPE,
  SYMBOL_FUNCTION,
  SYMBOL_METHOD,
  SYMBOL_CONSTRUCTOR,
  SYMBOL_FIELD,
  SYMBOL_LOCAL,
  SYMBOL_PARAMETER,
  SYMBOL_STEP,
  SYMBOL_OUT_LIST,
  SYMBOL_EVENT,
};

struct TYPE;

struct SYMBOL_TARGET {
  int kind = SYMBOL_TYPE;
  std::string module;  // the declaring module; "" for a built-in
  int line = -1;       // 1-based
  std::string name;
  std::string description;  // the hover text: the descriptor text of the declaration
  // The type whose members follow a "." after the name: the type itself for a type
  // name, the value's type for a variable (null when it has no members).
  const TYPE* member_type = nullptr;
  int member_rank = 0;
};

// The declaration `name` refers to on 1-based `line` of `module`; `occurrence`, when
// known, says which of the identifiers so named on the line (0 for the first).
std::optional<SYMBOL_TARGET> resolve_name(const CHECKED_PROJECT& project, const std::string& module,
                                          int line, const std::string& name, int occurrence = -1);

// Byte offset of the first identifier `name` on 1-based `line` of the module's checked
// text (the line start when there is none).
size_t declaration_offset(const CHECKED_PROJECT& project, const std::string& module, int line,
                          const std::string& name);

struct OUTLINE_ENTRY {
  std::string name;
  std::string detail;
  int kind = SYMBOL_TYPE;
  int line = -1;
  std::vector<OUTLINE_ENTRY> children;
};

// Types with their members and steps, and global functions, in source order.
std::vector<OUTLINE_ENTRY> module_outline(const CHECKED_PROJECT& project,
                                          const std::string& module);

struct COMPLETION {
  std::string label;
  int kind = SYMBOL_TYPE;
  std::string detail;
  bool operator<(const COMPLETION& other) const { return label < other.label; }
};

// Members of the receiver when `receiver` names it (indexed `indexes` times: `args[0].`
// completes the members of an element of args), else every name in scope on `line`.
std::vector<COMPLETION> completions(const CHECKED_PROJECT& project, const std::string& module,
                                    int line, const std::string* receiver, int indexes = 0);
