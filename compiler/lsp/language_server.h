// The language server's message handling: one JSON-RPC message in, the messages to send
// back out (responses and notifications), with no I/O of its own so that tests and the
// fuzzer drive it directly.
//
// Text is synchronised in full or incrementally; every open and change re-checks the
// project of the file with the editor's buffers in place of the files on disk (only the
// edited module's bodies when that is all an edit can change, see project_check.h) and
// publishes the diagnostics of each of its modules (an empty list clears a module's old
// ones). Requests: initialize, shutdown, textDocument/definition, hover, documentSymbol
// and completion. Malformed input gets the protocol's error responses; nothing a client
// sends ends the server except "exit".
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/project_check.h"

class LANGUAGE_SERVER {
 public:
  // `max_source_bytes`: the most source text one check of a project holds.
  explicit LANGUAGE_SERVER(size_t max_source_bytes = MAX_CHECKED_TEXT_BYTES);
  ~LANGUAGE_SERVER();

  // Handles one message body and returns what to send, in order. An open, change or close
  // only notes that its project needs a check; the checks noted run before the next
  // request is answered, and at the end of this call unless `more_input` says that further
  // messages are waiting: a burst of edits then costs one check of the newest texts.
  std::vector<nlohmann::json> handle(std::string body, bool more_input = false);
  // Called when a frame could not be read (bad header, too large): an error response, and
  // the checks noted unless `more_input`, as for handle().
  std::vector<nlohmann::json> handle_unreadable_frame(const std::string& why,
                                                      bool more_input = false);

  bool exit_requested() const { return exit_requested_; }
  // The exit status the protocol asks for: 0 after shutdown, 1 otherwise.
  int exit_status() const { return shutdown_ ? 0 : 1; }

 private:
  using JSON = nlohmann::json;
  // An open file's text is shared with the checks made of it; an edit while a check holds
  // it makes the document a text of its own.
  struct DOCUMENT {
    std::string path;
    std::shared_ptr<TEXT_DOCUMENT> text;
  };
  // The latest check of a project, and the latest one in which each module was checked
  // (its model serves completion while the module does not parse).
  struct PROJECT_STATE {
    std::shared_ptr<CHECKED_PROJECT> latest;
    std::map<std::string, std::shared_ptr<CHECKED_PROJECT>> last_checked;
    std::set<std::string> published;  // file URIs that were given diagnostics
  };

  std::vector<JSON> handle_message(std::string& body);
  void dispatch(const JSON& message, std::vector<JSON>& out);
  void note_check(const std::string& path);
  JSON request(const std::string& method, const JSON& params);
  void notification(const std::string& method, const JSON& params);

  JSON initialize(const JSON& params);
  void open_document(const JSON& params);
  void change_document(const JSON& params);
  void close_document(const JSON& params);
  JSON definition(const JSON& params);
  JSON hover(const JSON& params);
  JSON document_symbols(const JSON& params);
  JSON completion(const JSON& params);

  // The project a check of the file at `path` covers, found as the compiler would, with
  // the server's limits.
  PROJECT_PLAN plan_of(const std::string& path) const;
  PROJECT_PLAN discover_plan(const std::string& path) const;
  // A check of the file's project with `text` in place of the file's buffer; nothing is
  // published and no state kept.
  std::shared_ptr<CHECKED_PROJECT> check_with_text(const std::string& path,
                                                   std::shared_ptr<const TEXT_DOCUMENT> text) const;
  // Re-checks the project of the file at `path` and appends its diagnostics.
  void recheck(const std::string& path, std::vector<JSON>& out);
  // Runs the checks that opens, changes and closes have noted, each file's once.
  void run_pending_checks(std::vector<JSON>& out);
  void publish(PROJECT_STATE& state, const CHECKED_PROJECT& checked, std::vector<JSON>& out);
  void publish_project_file(const CHECKED_PROJECT& checked, std::vector<JSON>& out);

  // The checked project and module a document's file belongs to.
  struct PLACE {
    std::shared_ptr<CHECKED_PROJECT> project;
    std::string module;
    const DOCUMENT* document = nullptr;
    bool latest_checked = false;  // the module's latest text checked (parsed and declared)
  };
  PLACE place_of(const JSON& params, bool need_checked_module);
  // The identifier under a request's cursor and what it names, defined in the .cpp.
  struct CURSOR_NAME;
  std::optional<CURSOR_NAME> name_at_cursor(const JSON& params);
  JSON location(const CHECKED_PROJECT& project, const std::string& module, size_t offset,
                size_t length);

  const std::string* buffer_of(const std::string& path) const;
  std::shared_ptr<const TEXT_DOCUMENT> shared_buffer_of(const std::string& path) const;

  size_t max_source_bytes_;
  bool initialized_ = false;
  bool shutdown_ = false;
  bool exit_requested_ = false;
  std::string workspace_root_;
  std::map<std::string, DOCUMENT> documents_;      // by URI
  std::map<std::string, PROJECT_STATE> projects_;  // by project file, or the file checked alone
  std::map<std::string, std::string> project_of_file_;  // source path -> projects_ key
  std::vector<std::string> pending_checks_;  // files whose project needs a check, in order
};
