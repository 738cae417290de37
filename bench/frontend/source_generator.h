// Generates kesl projects of a given number of lines that read like real programs: structs,
// events and automata with out lists, steps, subautos and event handlers, and global
// functions with loops, branches, calls and mixed int and float arithmetic. Member, local
// and parameter names come from a bounded vocabulary, as in real code, where the same few
// hundred identifiers recur everywhere; only type and global function names are new per
// unit. Every project checks without a diagnostic and compiles to C.
#pragma once

#include <string>
#include <vector>

struct GENERATED_MODULE {
  std::string name;  // "m0000.kesl", ...: byte-wise order is generation order
  std::string text;
  int lines = 0;
};

// Modules of at most MODULE_LINES lines, together exactly `lines` lines (each ended by a
// line feed); the first module holds main(string[]). The same `lines` gives the same text.
std::vector<GENERATED_MODULE> generate_project(int lines);

// A source file of a large program; a project of n lines has about n / MODULE_LINES modules.
inline constexpr int MODULE_LINES = 2000;
