// One check of a whole project with the compiler's own stages, on in-memory texts, and
// the re-check after an edit, which updates the model in place when it can.
//
// Every check builds a fresh compiler context and runs the driver's pipeline short of the
// C back end (parse, declarations, the entry point for a real project, the body pass and
// value sizes) on a thread of its own, with the compiler's large stack. Everything the
// check makes, its names and the checker's storage included, belongs to the context and
// goes with the model. The diagnostics are the records the stages raise, taken as they
// come (no text is read back). The checked model is kept for the editor's queries until
// the next check replaces it.
//
// A re-check after an edit of one module's bodies (its new text parses and declares
// exactly what the checked one did, lines apart) re-parses that module and checks only its
// bodies, in the model it had: the other modules' trees, declarations, bodies and
// diagnostics stay. Any other change is a full check, in which the modules whose texts did
// not change copy their trees from the model it replaces. The diagnostics are kept by stage,
// so that those of one module's bodies can be replaced in the order a full check gives.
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

// What the body pass of one module left: its error count, its diagnostics, and the
// diagnostic variables it started from (a template may show a value an earlier raiser
// set, so a re-check starts from the same ones).
struct MODULE_BODY_CHECK {
  int errors = 0;
  std::vector<DIAGNOSTIC_RECORD> records;
  DIAG_VARIABLES variables_before;
};

struct CHECKED_PROJECT {
  CHECKED_PROJECT();
  ~CHECKED_PROJECT();
  PROJECT_PLAN plan;
  std::string project_text;  // the project file's text that was loaded
  bool compiled = false;     // the project loaded and the stages ran
  std::unique_ptr<COMPILER_CONTEXT> context;
  CHECK_THREAD* thread = nullptr;  // the model's own thread (see check_project); not owned
  int updates = 0;                 // bodies re-checked in place since the full check
  // Module name -> the text that was checked. Entries that name one file share its text,
  // and an open editor buffer is shared with its document, never copied.
  std::map<std::string, std::shared_ptr<const TEXT_DOCUMENT>> texts;
  std::vector<DIAGNOSTIC_RECORD> diagnostics;  // those of the project's modules, in order
  // The same records by stage, all modules': up to the entry point, each module's body
  // pass (modules whose declarations passed), the value sizes.
  std::vector<DIAGNOSTIC_RECORD> declaration_records;
  std::map<std::string, MODULE_BODY_CHECK> body_checks;
  std::vector<DIAGNOSTIC_RECORD> size_records;
  std::vector<std::string> project_messages;  // the project file did not load: its lines
  std::string output;  // everything else the compiler printed (module names, loader errors)

  const MODULE* module_named(const std::string& name) const;
  // The module checked from `path`, or "" when none is.
  std::string module_of_file(const std::string& path) const;
  // Sets `diagnostics` from the records by stage.
  void assemble_diagnostics();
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
//
// With `trees_from` (a model not in use on another thread), the modules whose texts it
// parsed unchanged take a copy of its trees instead of being parsed again.
std::shared_ptr<CHECKED_PROJECT> check_project(const PROJECT_PLAN& plan,
                                               const BUFFER_LOOKUP& buffers,
                                               const SHARED_TEXT_LOOKUP& shared_buffers = {},
                                               const CHECKED_PROJECT* trees_from = nullptr);

// A model of the project with the texts of now: `previous` updated in place when only one
// module's bodies changed since it was checked (it is then returned), else a full check.
// `previous` may be null. The model must not be in use on another thread.
std::shared_ptr<CHECKED_PROJECT> recheck_project(const std::shared_ptr<CHECKED_PROJECT>& previous,
                                                 const PROJECT_PLAN& plan,
                                                 const BUFFER_LOOKUP& buffers,
                                                 const SHARED_TEXT_LOOKUP& shared_buffers = {});
