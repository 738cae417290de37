// One check of a whole project with the compiler's own stages, on in-memory texts.
//
// Every check builds a fresh compiler context and runs the driver's pipeline short of the
// C back end (parse, declarations, the entry point for a real project, the body pass and
// value sizes) on the calling thread, which needs the compiler's large stack for deep
// nesting (kesl-lsp runs on one: driver/large_stack.h). Everything the check makes, its
// names and the checker's storage included, belongs to the context and goes with the
// model. The diagnostics are the lines the compiler prints, read back per module. The
// checked model is kept for the editor's queries until the next check replaces it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lsp/project_discovery.h"
#include "lsp/text_document.h"

struct COMPILER_CONTEXT;
struct MODULE;

struct CHECK_NOTE {
  std::string module;  // as the note names it; may be empty
  int line = -1;       // 1-based, -1 when the note has no line
  std::string text;
};

struct CHECK_DIAGNOSTIC {
  std::string module;  // the module the line names
  int line = -1;       // 1-based, -1 when the compiler gave none
  std::string text;    // the message without the "module(line): " prefix
  std::vector<CHECK_NOTE> notes;
};

struct CHECKED_PROJECT {
  CHECKED_PROJECT();
  ~CHECKED_PROJECT();
  PROJECT_PLAN plan;
  std::unique_ptr<COMPILER_CONTEXT> context;
  std::map<std::string, TEXT_DOCUMENT> texts;  // module name -> the text that was checked
  std::vector<CHECK_DIAGNOSTIC> diagnostics;
  std::vector<std::string> project_messages;  // the project file did not load: its lines
  std::string output;                         // everything the compiler printed

  const MODULE* module_named(const std::string& name) const;
  // The module checked from `path`, or "" when none is.
  std::string module_of_file(const std::string& path) const;
};

std::shared_ptr<CHECKED_PROJECT> check_project(const PROJECT_PLAN& plan,
                                               const BUFFER_LOOKUP& buffers);

// Splits compiler output into diagnostics of the named modules; exposed for tests.
std::vector<CHECK_DIAGNOSTIC> read_diagnostics(const std::string& output,
                                               const std::vector<std::string>& module_names);
