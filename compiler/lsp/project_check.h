// One check of a whole project with the compiler's own stages, on in-memory texts.
//
// Every check builds a fresh compiler context and runs the driver's pipeline short of the
// C back end (parse, declarations, the entry point for a real project, the body pass and
// value sizes) on a thread of its own, with the compiler's large stack. Everything the
// check makes, its names and the checker's storage included, belongs to the context and
// goes with the model. The diagnostics are the records the stages raise, taken as they
// come (no text is read back). The checked model is kept for the editor's queries until
// the next check replaces it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lsp/check_thread.h"
#include "lsp/project_discovery.h"
#include "semantic/diagnostics.h"
#include "lsp/text_document.h"

struct COMPILER_CONTEXT;
struct MODULE;

struct CHECKED_PROJECT {
  CHECKED_PROJECT();
  ~CHECKED_PROJECT();
  PROJECT_PLAN plan;
  std::unique_ptr<COMPILER_CONTEXT> context;
  // Module name -> the text that was checked. Entries that name one file share its text,
  // and an open editor buffer is shared with its document, never copied.
  std::map<std::string, std::shared_ptr<const TEXT_DOCUMENT>> texts;
  std::vector<DIAGNOSTIC_RECORD> diagnostics;  // those of the project's modules, in order
  std::vector<std::string> project_messages;   // the project file did not load: its lines
  std::string output;  // everything else the compiler printed (module names, loader errors)

  const MODULE* module_named(const std::string& name) const;
  // The module checked from `path`, or "" when none is.
  std::string module_of_file(const std::string& path) const;
};

// The open editor buffer of a path as a shared text, or null.
using SHARED_TEXT_LOOKUP = std::function<std::shared_ptr<const TEXT_DOCUMENT>(const std::string&)>;

// The model is built on a thread of its own, which waits while the model is in use and,
// when the last reference goes, destroys the model and ends. Every allocation of a model
// is so made and freed by one thread, from that thread's malloc arena: freed elsewhere,
// its small blocks would sit in the other thread's cache and be handed out there to
// objects that outlive it. The blocks a thread keeps cached are given back to the arena
// when it ends, so the arena is left empty for the next thread to take. The last
// reference must not go on the model's own thread.
std::shared_ptr<CHECKED_PROJECT> check_project(const PROJECT_PLAN& plan,
                                               const BUFFER_LOOKUP& buffers,
                                               const SHARED_TEXT_LOOKUP& shared_buffers = {});
