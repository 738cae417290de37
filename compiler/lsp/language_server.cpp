/*
 * Turns one JSON-RPC message body into the messages an editor gets back under the Language Server
 * Protocol. Open, change and close notifications update the documents and note a path; a noted
 * check later stores its result in projects_ and appends diagnostics. Requests find the check
 * covering their document through project_of_file_, so they depend on the noted checks having run
 * first. Handlers report bad input by throwing, and dispatch alone turns that into an error
 * response. Checks count lines from 1 and the protocol from 0, so the helpers at the top convert
 * between the two.
 */
#include "lsp/language_server.h"

#include <malloc.h>

#include <algorithm>

#include "semantic/compiler_context.h"
#include "lsp/code_navigation.h"
#include "lsp/json_rpc.h"
#include "lsp/message_reader.h"
#include "lsp/uri.h"

namespace {

using JSON = nlohmann::json;

// The codes below -32100 are JSON-RPC's own; SERVER_NOT_INITIALIZED is the one the Language Server
// Protocol adds for requests sent before initialize.
enum ERROR_CODE : int {
  PARSE_ERROR = -32700,
  INVALID_REQUEST = -32600,
  METHOD_NOT_FOUND = -32601,
  INVALID_PARAMS = -32602,
  SERVER_NOT_INITIALIZED = -32002,
};

// Thrown by the handlers for a request the server cannot answer.
struct REQUEST_ERROR {
  // An ERROR_CODE value. dispatch copies it into the response to a request; for a notification the
  // whole error is dropped.
  int code;
  std::string message;
};

// Callers pass a null id when the message was too broken, or its id of the wrong type, to tell
// which request is being answered.
JSON error_response(const JSON& id, int code, const std::string& message) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}

JSON result_response(const JSON& id, JSON result) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
}

JSON notification_message(const std::string& method, JSON params) {
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}

// The result refers into `object`, so it lives only as long as the message does. Throwing here,
// also when `object` is no object at all, lets handlers chain lookups without checking each level.
const JSON& member(const JSON& object, const char* name) {
  if (!object.is_object() || !object.contains(name))
    throw REQUEST_ERROR{INVALID_PARAMS, std::string("missing \"") + name + "\""};
  return object.at(name);
}

std::string string_member(const JSON& object, const char* name) {
  const JSON& value = member(object, name);
  if (!value.is_string())
    throw REQUEST_ERROR{INVALID_PARAMS, std::string("\"") + name + "\" is no string"};
  return value.get<std::string>();
}

// A text member moved out of the message instead of copied. Every message handled is the
// server's own parsed value (handle_message's local, not const), and a member is taken
// only once, so a file's text is never held twice on its way to its document.
std::string take_string_member(const JSON& object, const char* name) {
  const JSON& value = member(object, name);
  if (!value.is_string())
    throw REQUEST_ERROR{INVALID_PARAMS, std::string("\"") + name + "\" is no string"};
  return std::move(const_cast<JSON&>(value).get_ref<std::string&>());
}

int int_member(const JSON& object, const char* name) {
  const JSON& value = member(object, name);
  if (!value.is_number_integer())
    throw REQUEST_ERROR{INVALID_PARAMS, std::string("\"") + name + "\" is no integer"};
  // Clamped to 0..2^30 instead of refused: -5 becomes 0 and 5000000000 becomes 1073741824. The
  // room left below the int limit keeps later sums such as line + 1 from overflowing.
  long long n = value.get<long long>();
  return n < 0 ? 0 : n > 1 << 30 ? 1 << 30 : static_cast<int>(n);
}

// The default name serves requests, which carry one cursor position; change_document passes
// "start" and "end" to read the two ends of an edit's range.
TEXT_POSITION position_member(const JSON& params, const char* name = "position") {
  const JSON& p = member(params, name);
  return {int_member(p, "line"), int_member(p, "character")};
}

JSON position_json(TEXT_POSITION p) { return {{"line", p.line}, {"character", p.character}}; }

JSON range_json(const TEXT_DOCUMENT& text, size_t from, size_t to) {
  return {{"start", position_json(text.position_at(from))},
          {"end", position_json(text.position_at(to))}};
}

// The whole of a 1-based line from its first non-blank byte; line 1 when there is none.
JSON line_range(const TEXT_DOCUMENT* text, int line) {
  int index = line > 0 ? line - 1 : 0;
  // Without a text the line's length is unknown, so the range is empty and sits at the line's
  // first character.
  if (!text) return {{"start", position_json({index, 0})}, {"end", position_json({index, 0})}};
  size_t start = text->line_start(index), end = text->line_end(index);
  while (start < end && (text->text()[start] == ' ' || text->text()[start] == '\t')) ++start;
  return range_json(*text, start, end);
}

// A diagnostic's range: from its offset (or column) to the end of its line when it has
// one, else its whole line.
JSON place_range(const TEXT_DOCUMENT* text, const DIAGNOSTIC_RECORD& d) {
  // A negative offset means there is none, and columns count from 1, so a column of 0 or less
  // means there is none either.
  if (!text || (d.offset < 0 && d.column <= 0)) return line_range(text, d.line);
  int line = d.line > 0 ? d.line - 1 : 0;
  size_t end = text->line_end(line);
  // The offset wins over the column. With a line covering bytes 30 to 55, column 5 gives start 30
  // + 4 = 34 and the range 34 to 55.
  size_t start = d.offset >= 0 ? static_cast<size_t>(d.offset)
                               : text->line_start(line) + static_cast<size_t>(d.column - 1);
  // An offset or column that falls outside the stated line would give a reversed range or one that
  // begins on another line, so the whole line is marked instead.
  if (start > end || start < text->line_start(line)) return line_range(text, d.line);
  return range_json(*text, start, end);
}

// The results are the protocol's SymbolKind numbers, a different table from the one
// completion_kind uses: 23 is a struct here but goes with SYMBOL_EVENT there. The two switches
// can't share values.
int symbol_kind(int kind, const std::string& detail) {
  switch (kind) {
    case SYMBOL_TYPE: return detail == "auto" ? 5 : 23;  // class, struct
    case SYMBOL_EVENT: return 24;
    case SYMBOL_FUNCTION: return 12;
    case SYMBOL_METHOD: return 6;
    case SYMBOL_CONSTRUCTOR: return 9;
    case SYMBOL_FIELD: return 8;
    case SYMBOL_OUT_LIST: return 24;
    case SYMBOL_STEP: return 20;  // key
    default: return 13;           // variable
  }
}

int completion_kind(int kind) {
  switch (kind) {
    case SYMBOL_TYPE: return 22;
    case SYMBOL_EVENT: return 23;
    case SYMBOL_FUNCTION: return 3;
    case SYMBOL_METHOD: return 2;
    case SYMBOL_FIELD: return 5;
    case SYMBOL_OUT_LIST: return 23;
    case SYMBOL_STEP: return 20;
    default: return 6;
  }
}

// Takes an unsigned char because std::isalnum is undefined for negative values. Bytes from 0x7F up
// count as part of a name, so a backward walk does not stop inside a multi-byte UTF-8 character.
bool is_name_byte(unsigned char c) {
  return std::isalnum(c) || c == '$' || c == '_' || c == '`' || c >= 0x7F;
}

}  // namespace

LANGUAGE_SERVER::LANGUAGE_SERVER(size_t max_source_bytes) : max_source_bytes_(max_source_bytes) {}
LANGUAGE_SERVER::~LANGUAGE_SERVER() = default;

std::vector<JSON> LANGUAGE_SERVER::handle(std::string body, bool more_input) {
  std::vector<JSON> out = handle_message(body);
  // Checks run after the message is handled, so an edit in this very message is part of the text
  // checked. With more input waiting, the noted paths simply stay for a later call.
  if (!more_input) run_pending_checks(out);
  return out;
}

void LANGUAGE_SERVER::run_pending_checks(std::vector<JSON>& out) {
  std::vector<std::string> paths;
  // The list is emptied before the first check, so each noted path is taken exactly once.
  paths.swap(pending_checks_);
  // A project checked in this round was checked on every file's newest text: edits of
  // several of its files cost one check. (A file checked alone is its own project.)
  std::set<std::string> checked_projects;
  for (const std::string& path : paths) {
    const std::string project = plan_of(path).project_file;
    // insert reports false for a project already seen in this round. If a.x and b.x of one project
    // were both edited, the check for a.x covers b.x too and the second path is skipped. Files
    // with no project file are not compared and each get their check.
    if (!project.empty() && !checked_projects.insert(project).second) continue;
    recheck(path, out);
  }
}

std::vector<JSON> LANGUAGE_SERVER::handle_message(std::string& body) {
  std::vector<JSON> out;
  // Depth and value count are measured on the raw text, before the parser builds a tree from it,
  // so an oversized message is refused without the cost of that tree. The id has not been read
  // yet, hence the null id in these errors.
  const JSON_SHAPE shape = json_shape(body);
  if (shape.depth > MAX_JSON_DEPTH) {
    out.push_back(error_response(
        nullptr, INVALID_REQUEST,
        "the message is nested deeper than " + std::to_string(MAX_JSON_DEPTH) + " levels"));
    return out;
  }
  if (shape.values > MAX_JSON_VALUES) {
    out.push_back(error_response(
        nullptr, INVALID_REQUEST,
        "the message holds more than " + std::to_string(MAX_JSON_VALUES) + " values"));
    return out;
  }
  JSON message = parse_message(body);  // a large text is held once, in the message
  if (message.is_discarded()) {
    out.push_back(error_response(nullptr, PARSE_ERROR, "the message is no JSON"));
    return out;
  }
  if (message.is_array()) {  // a batch: each element on its own
    // No return is needed here: the size test and the loop below have nothing to do for an empty
    // array, so this error is the only answer.
    if (message.empty()) out.push_back(error_response(nullptr, INVALID_REQUEST, "empty batch"));
    if (message.size() > MAX_BATCH_MESSAGES) {
      out.push_back(error_response(
          nullptr, INVALID_REQUEST,
          "a batch of more than " + std::to_string(MAX_BATCH_MESSAGES) + " messages"));
      return out;
    }
    // Elements run in order and share `out`. A request that follows an edit in the same batch sees
    // that edit, because dispatch runs the noted checks before answering.
    for (const JSON& element : message) dispatch(element, out);
    return out;
  }
  dispatch(message, out);
  return out;
}

std::vector<JSON> LANGUAGE_SERVER::handle_unreadable_frame(const std::string& why,
                                                           bool more_input) {
  std::vector<JSON> out = {error_response(nullptr, INVALID_REQUEST, why)};
  if (!more_input) run_pending_checks(out);
  return out;
}

void LANGUAGE_SERVER::dispatch(const JSON& message, std::vector<JSON>& out) {
  if (!message.is_object() || !message.contains("method") || !message["method"].is_string()) {
    // A response from the client (to nothing the server asked) is ignored.
    if (message.is_object() && message.contains("id") && !message.contains("method") &&
        (message.contains("result") || message.contains("error")))
      return;
    JSON id = message.is_object() && message.contains("id") ? message["id"] : JSON(nullptr);
    out.push_back(error_response(id, INVALID_REQUEST, "no method"));
    return;
  }
  const std::string method = message["method"];
  // Stands in for absent params, so a handler that needs a member reports it as missing. It is
  // shared by all calls, and being empty it has no member that take_string_member could move from.
  static const JSON NO_PARAMS = JSON::object();
  // A reference, not a copy: take_string_member moves the text out of the message itself through
  // it. The contains test must come first, since indexing a const JSON object with an absent key
  // is undefined.
  const JSON& params = message.contains("params") ? message["params"] : NO_PARAMS;
  // The presence of an id decides, not its value: a message with a null id is still a request and
  // gets an answer.
  const bool is_request = message.contains("id");
  if (!is_request) {
    try {
      notification(method, params);
    } catch (const REQUEST_ERROR&) {  // a notification has no one to answer
    } catch (const JSON::exception&) {
    }
    return;
  }
  // A request is answered on the newest texts.
  run_pending_checks(out);
  const JSON& id = message["id"];
  // An id of another type, such as a fraction or an object, is not echoed; the error goes out with
  // a null id and the method is not run.
  if (!id.is_string() && !id.is_number_integer() && !id.is_null()) {
    out.push_back(error_response(nullptr, INVALID_REQUEST, "bad id"));
    return;
  }
  try {
    // The handler finishes before anything is appended, so one that throws leaves no half-made
    // result in `out`, only the error response added by a catch below.
    out.push_back(result_response(id, request(method, params)));
  } catch (const REQUEST_ERROR& error) {
    out.push_back(error_response(id, error.code, error.message));
  } catch (const JSON::exception& error) {
    out.push_back(error_response(id, INVALID_PARAMS, error.what()));
  }
}

JSON LANGUAGE_SERVER::request(const std::string& method, const JSON& params) {
  if (method == "initialize") {
    // Tested ahead of the shutdown state, so a second initialize gets this same message after
    // shutdown too.
    if (initialized_) throw REQUEST_ERROR{INVALID_REQUEST, "initialize was sent already"};
    return initialize(params);
  }
  if (!initialized_) throw REQUEST_ERROR{SERVER_NOT_INITIALIZED, "initialize first"};
  if (shutdown_) throw REQUEST_ERROR{INVALID_REQUEST, "the server is shutting down"};
  if (method == "shutdown") {
    shutdown_ = true;
    return nullptr;
  }
  if (method == "textDocument/definition") return definition(params);
  if (method == "textDocument/hover") return hover(params);
  if (method == "textDocument/documentSymbol") return document_symbols(params);
  if (method == "textDocument/completion") return completion(params);
  throw REQUEST_ERROR{METHOD_NOT_FOUND, "unknown method " + method};
}

void LANGUAGE_SERVER::notification(const std::string& method, const JSON& params) {
  // Handled before the state test below, so the server can be ended before initialize and after
  // shutdown alike. Only the flag is set; exit_status then tells the two cases apart through
  // shutdown_.
  if (method == "exit") {
    exit_requested_ = true;
    return;
  }
  if (!initialized_ || shutdown_) return;  // dropped, as the protocol says
  if (method == "textDocument/didOpen")
    open_document(params);
  else if (method == "textDocument/didChange")
    change_document(params);
  else if (method == "textDocument/didClose")
    close_document(params);
}

JSON LANGUAGE_SERVER::initialize(const JSON& params) {
  if (!params.is_object()) throw REQUEST_ERROR{INVALID_PARAMS, "params must be an object"};
  // rootUri is preferred; a null or absent one falls through to rootPath. With neither a string,
  // the root stays empty.
  if (params.contains("rootUri") && params["rootUri"].is_string())
    workspace_root_ = uri_to_path(params["rootUri"]);
  else if (params.contains("rootPath") && params["rootPath"].is_string())
    workspace_root_ = params["rootPath"];
  if (!workspace_root_.empty()) workspace_root_ = normal_path(workspace_root_);
  // Set only once the params were accepted, so a client whose initialize was refused for bad
  // params can send it again.
  initialized_ = true;
  // The change value 2 announces incremental edits, though change_document also accepts a change
  // without a range as the full new text.
  return {{"capabilities",
           {{"textDocumentSync", {{"openClose", true}, {"change", 2}}},
            {"definitionProvider", true},
            {"hoverProvider", true},
            {"documentSymbolProvider", true},
            {"completionProvider", {{"triggerCharacters", {"."}}}}}},
          {"serverInfo", {{"name", "kesl-lsp"}}}};
}

// documents_ is keyed by URI, so a search by path walks all of it. If two URIs lead to the same
// path, the first in URI order wins; shared_buffer_of walks in the same order and so picks the
// same document. The pointer holds only until that document is changed or closed.
const std::string* LANGUAGE_SERVER::buffer_of(const std::string& path) const {
  for (const auto& [uri, document] : documents_)
    if (document.path == path) return &document.text->text();
  return nullptr;
}

void LANGUAGE_SERVER::open_document(const JSON& params) {
  const JSON& item = member(params, "textDocument");
  std::string uri = string_member(item, "uri");
  std::string path = uri_to_path(uri);
  if (path.empty()) return;  // only files can be checked
  // The right side is evaluated before documents_[uri] creates an entry, so a missing "text"
  // throws without leaving a document that has no text. Opening a URI again replaces its earlier
  // document.
  documents_[uri] = DOCUMENT{normal_path(path),
                             std::make_shared<TEXT_DOCUMENT>(take_string_member(item, "text"))};
  note_check(documents_[uri].path);
}

void LANGUAGE_SERVER::change_document(const JSON& params) {
  std::string uri = string_member(member(params, "textDocument"), "uri");
  auto found = documents_.find(uri);
  // A URI that was never stored, for example one open_document passed over because it has no file
  // path, is ignored without an error.
  if (found == documents_.end()) return;
  const JSON& changes = member(params, "contentChanges");
  if (!changes.is_array()) throw REQUEST_ERROR{INVALID_PARAMS, "contentChanges"};
  // A reference to the document's own pointer, so assigning to it below swaps the document's text,
  // while a check holding the old text keeps that one unchanged.
  std::shared_ptr<TEXT_DOCUMENT>& shared = found->second.text;
  // Order matters: each range is measured in the text the previous change left. Once the text has
  // been copied or replaced its use count is 1, so later edits in the same message work in place.
  for (const JSON& change : changes) {
    std::string with = take_string_member(change, "text");
    if (change.contains("range")) {
      // A check still holds the text: the edit goes to a copy of its own.
      if (shared.use_count() > 1) shared = std::make_shared<TEXT_DOCUMENT>(*shared);
      const JSON& range = change["range"];
      shared->replace(position_member(range, "start"), position_member(range, "end"), with);
    } else {
      shared = std::make_shared<TEXT_DOCUMENT>(std::move(with));
    }
  }
  note_check(found->second.path);
}

void LANGUAGE_SERVER::close_document(const JSON& params) {
  std::string uri = string_member(member(params, "textDocument"), "uri");
  auto found = documents_.find(uri);
  if (found == documents_.end()) return;
  // Copied because the erase below destroys the document that owns the path.
  std::string path = found->second.path;
  documents_.erase(found);
  // The file on disk takes the buffer's place in its project.
  if (project_of_file_.count(path)) note_check(path);
}

std::shared_ptr<const TEXT_DOCUMENT> LANGUAGE_SERVER::shared_buffer_of(
    const std::string& path) const {
  for (const auto& [uri, document] : documents_)
    if (document.path == path) return document.text;
  return nullptr;
}

// The list stays free of duplicates and in the order of first mention, so ten edits to one file
// leave one entry.
void LANGUAGE_SERVER::note_check(const std::string& path) {
  if (std::find(pending_checks_.begin(), pending_checks_.end(), path) == pending_checks_.end())
    pending_checks_.push_back(path);
}

// Sets the size limit on whichever plan discover_plan returns, including the bare one for a
// project file that does not load.
PROJECT_PLAN LANGUAGE_SERVER::plan_of(const std::string& path) const {
  PROJECT_PLAN plan = discover_plan(path);
  plan.max_text_bytes = max_source_bytes_;
  return plan;
}

PROJECT_PLAN LANGUAGE_SERVER::discover_plan(const std::string& path) const {
  PROJECT_PLAN plan;
  // The last eight characters are compared, and the length must exceed eight, so a path that is
  // nothing but the extension is not taken for a project file.
  if (path.size() > 8 && path.compare(path.size() - 8, 8, ".kslproj") == 0) {
    const std::string* text = buffer_of(path);
    if (!text || !read_project_plan(path, *text, workspace_root_, &plan)) {
      // Starts afresh so that nothing a failed read put into the plan survives. A project file
      // without an open buffer also ends up here.
      plan = PROJECT_PLAN{};
      plan.project_file = path;  // checked only to report why it does not load
    }
    return plan;
  }
  return plan_for_source(path, workspace_root_,
                         [this](const std::string& p) { return buffer_of(p); });
}

std::shared_ptr<CHECKED_PROJECT> LANGUAGE_SERVER::check_with_text(
    const std::string& path, std::shared_ptr<const TEXT_DOCUMENT> text) const {
  // The path is replaced in both lookups, here as a string and below as a shared document; they
  // must agree, or the plan's text and the checked text would differ.
  BUFFER_LOOKUP buffers = [&](const std::string& p) {
    return p == path ? &text->text() : buffer_of(p);
  };
  PROJECT_PLAN plan = plan_of(path);
  // Uses find rather than operator[], so a trial check never creates a project entry. The key must
  // be formed as in recheck for the latest check to be found.
  auto state = projects_.find(plan.project_file.empty() ? path : plan.project_file);
  const CHECKED_PROJECT* trees_from =
      state == projects_.end() ? nullptr : state->second.latest.get();
  return check_project(
      plan, buffers, [&](const std::string& p) { return p == path ? text : shared_buffer_of(p); },
      trees_from);
}

void LANGUAGE_SERVER::recheck(const std::string& path, std::vector<JSON>& out) {
  BUFFER_LOOKUP buffers = [this](const std::string& p) { return buffer_of(p); };
  PROJECT_PLAN plan = plan_of(path);
  std::string key = plan.project_file.empty() ? path : plan.project_file;
  // Creates the entry on a project's first check. References into a std::map stay valid when other
  // entries are added.
  PROJECT_STATE& state = projects_[key];
  // Holds the old check alive while recheck_project works from it, and lets the code below tell an
  // in-place update from a replacement.
  std::shared_ptr<CHECKED_PROJECT> previous = state.latest;
  std::shared_ptr<CHECKED_PROJECT> checked = recheck_project(
      previous, plan, buffers, [this](const std::string& p) { return shared_buffer_of(p); });
  state.latest = checked;
  // Only modules that reached MODULE_CHECKED move to the new check. If A breaks while B is fine,
  // last_checked keeps the older check for A and takes this one for B.
  for (const auto& [name, module] : checked->context->modules)
    if (module->state >= MODULE_CHECKED) state.last_checked[name] = checked;
  for (const auto& [name, file] : plan.module_files) project_of_file_[file] = key;
  if (!plan.project_file.empty()) project_of_file_[plan.project_file] = key;
  publish(state, *checked, out);
  if (checked == previous) return;  // updated in place
  // The model just replaced has been freed, its names and the checker's storage with it;
  // give the pages back, so that a long editing session stays at the size of the models
  // it holds.
  previous.reset();
  malloc_trim(0);
}

void LANGUAGE_SERVER::publish_project_file(const CHECKED_PROJECT& checked, std::vector<JSON>& out) {
  JSON diagnostics = JSON::array();
  for (const std::string& line : checked.project_messages) {
    int number = 1;
    if (line.compare(0, 5, "Line ") == 0) number = std::max(1, std::atoi(line.c_str() + 5));
    diagnostics.push_back({{"range", line_range(nullptr, number)},
                           {"severity", 1},
                           {"source", "kesl"},
                           {"message", line}});
  }
  out.push_back(notification_message(
      "textDocument/publishDiagnostics",
      {{"uri", path_to_uri(checked.plan.project_file)}, {"diagnostics", diagnostics}}));
}

void LANGUAGE_SERVER::publish(PROJECT_STATE& state, const CHECKED_PROJECT& checked,
                              std::vector<JSON>& out) {
  std::map<std::string, JSON> by_uri;
  auto uri_of = [&](const std::string& module) {
    auto file = checked.plan.module_files.find(module);
    return file == checked.plan.module_files.end() ? std::string() : path_to_uri(file->second);
  };
  auto text_of = [&](const std::string& module) -> const TEXT_DOCUMENT* {
    auto text = checked.texts.find(module);
    return text == checked.texts.end() ? nullptr : text->second.get();
  };
  // Every module's file starts with an empty list, so a file whose errors are gone is sent that
  // list and its old marks disappear.
  for (const auto& [name, file] : checked.plan.module_files)
    by_uri[path_to_uri(file)] = JSON::array();
  for (const DIAGNOSTIC_RECORD& d : checked.diagnostics) {
    std::string uri = uri_of(d.module);
    // A diagnostic of a module outside the plan has no file to be shown in and is left out, unlike
    // a note below, which is still told in words.
    if (uri.empty()) continue;
    JSON diagnostic = {{"range", place_range(text_of(d.module), d)},
                       {"severity", 1},
                       {"source", "kesl"},
                       {"code", d.code},
                       {"message", d.text}};
    JSON related = JSON::array();
    for (const DIAGNOSTIC_NOTE& note : d.notes) {
      std::string note_uri = uri_of(note.module);
      if (note_uri.empty()) {
        // A place outside the project's files: named in the message, shown at the top of
        // the diagnostic's own file.
        std::string place = note.module;
        if (note.line != -1) place += "(" + std::to_string(note.line) + ")";
        related.push_back({{"location", {{"uri", uri}, {"range", line_range(nullptr, -1)}}},
                           {"message", place + ": " + note.text}});
        continue;
      }
      related.push_back(
          {{"location",
            {{"uri", note_uri}, {"range", line_range(text_of(note.module), note.line)}}},
           {"message", note.text}});
    }
    if (!related.empty()) diagnostic["relatedInformation"] = related;
    by_uri[uri].push_back(diagnostic);
  }
  if (!checked.plan.project_file.empty()) {
    publish_project_file(checked, out);
    state.published.insert(path_to_uri(checked.plan.project_file));
  }
  // The project file is excluded because publish_project_file has just sent its list; an empty one
  // sent afterwards would wipe it.
  for (const std::string& uri : state.published)
    if (!by_uri.count(uri) && uri != path_to_uri(checked.plan.project_file))
      by_uri[uri] = JSON::array();  // no longer part of the project: cleared
  for (auto& [uri, diagnostics] : by_uri) {
    out.push_back(notification_message("textDocument/publishDiagnostics",
                                       {{"uri", uri}, {"diagnostics", std::move(diagnostics)}}));
    state.published.insert(uri);
  }
}

// Fills the result step by step and returns it as it stands when a step finds nothing, so callers
// must test project and module. A set project implies a set document, which is why they use
// document without a test.
LANGUAGE_SERVER::PLACE LANGUAGE_SERVER::place_of(const JSON& params, bool need_checked_module) {
  std::string uri = string_member(member(params, "textDocument"), "uri");
  PLACE place;
  auto document = documents_.find(uri);
  if (document == documents_.end()) return place;
  place.document = &document->second;
  auto key = project_of_file_.find(document->second.path);
  if (key == project_of_file_.end()) return place;
  PROJECT_STATE& state = projects_[key->second];
  if (!state.latest) return place;
  place.project = state.latest;
  place.module = state.latest->module_of_file(document->second.path);
  const MODULE* m = state.latest->module_named(place.module);
  place.latest_checked = m && m->state >= MODULE_CHECKED;
  // Falls back to the last check in which this module was usable. latest_checked stays false in
  // that case, which tells completion that the model is older than the buffer.
  if (need_checked_module && !place.module.empty()) {
    if (!place.latest_checked && state.last_checked.count(place.module))
      place.project = state.last_checked[place.module];
  }
  return place;
}

// Returns null, the protocol's answer for no result, when the module has no file in the plan or no
// text in the check.
JSON LANGUAGE_SERVER::location(const CHECKED_PROJECT& project, const std::string& module,
                               size_t offset, size_t length) {
  auto file = project.plan.module_files.find(module);
  auto text = project.texts.find(module);
  if (file == project.plan.module_files.end() || text == project.texts.end()) return nullptr;
  return {{"uri", path_to_uri(file->second)},
          {"range", range_json(*text->second, offset, offset + length)}};
}

// Carries the PLACE along so that its shared pointer keeps the project alive while the caller
// reads the target.
struct LANGUAGE_SERVER::CURSOR_NAME {
  PLACE place;
  SCANNED_TOKEN token;
  SYMBOL_TARGET target;
};

std::optional<LANGUAGE_SERVER::CURSOR_NAME> LANGUAGE_SERVER::name_at_cursor(const JSON& params) {
  const TEXT_POSITION cursor = position_member(params);
  PLACE place = place_of(params, false);
  if (!place.project || place.module.empty()) return std::nullopt;
  const TEXT_DOCUMENT& text = *place.document->text;
  std::vector<SCANNED_TOKEN> tokens = scan_tokens(text.text());
  std::optional<SCANNED_TOKEN> token = identifier_at(tokens, text.offset_at(cursor));
  if (!token) return std::nullopt;
  // The model is asked by 1-based line, name and occurrence rather than by byte offset, so the
  // offset is converted here.
  int line = text.position_at(token->offset).line + 1;
  // Counts equal tokens earlier on the same line, so resolve_name can tell repeats apart: in `a =
  // a + b` with the cursor on the second a, the occurrence is 1.
  int occurrence = 0;
  for (size_t at = text.line_start(line - 1); const SCANNED_TOKEN& t : tokens)
    if (t.offset >= at && t.offset < token->offset && t.kind == token->kind &&
        t.text == token->text)
      ++occurrence;
  std::optional<SYMBOL_TARGET> target =
      resolve_name(*place.project, place.module, line, token->text, occurrence);
  if (!target) return std::nullopt;
  return CURSOR_NAME{std::move(place), std::move(*token), std::move(*target)};
}

JSON LANGUAGE_SERVER::definition(const JSON& params) {
  std::optional<CURSOR_NAME> name = name_at_cursor(params);
  // A target without a module or a positive line has no declaration to jump to, though hover can
  // still describe it.
  if (!name || name->target.module.empty() || name->target.line <= 0) return nullptr;
  const SYMBOL_TARGET& target = name->target;
  const CHECKED_PROJECT& project = *name->place.project;
  size_t at = declaration_offset(project, target.module, target.line, target.name);
  return location(project, target.module, at, target.name.size());
}

JSON LANGUAGE_SERVER::hover(const JSON& params) {
  std::optional<CURSOR_NAME> name = name_at_cursor(params);
  if (!name) return nullptr;
  const SCANNED_TOKEN& token = name->token;
  return {{"contents", {{"kind", "plaintext"}, {"value", name->target.description}}},
          {"range", range_json(*name->place.document->text, token.offset,
                               token.offset + token.text.size())}};
}

JSON LANGUAGE_SERVER::document_symbols(const JSON& params) {
  PLACE place = place_of(params, true);
  JSON symbols = JSON::array();
  if (!place.project || place.module.empty()) return symbols;
  // The text comes from the chosen check, not from the open buffer: when an older check stands in,
  // its lines and offsets fit only the text it was made of.
  const TEXT_DOCUMENT& text = *place.project->texts.at(place.module);
  // A lambda cannot name itself, so it receives itself as `self` to descend into children. The
  // written return type is needed because the body calls it before any return statement.
  auto symbol = [&](const OUTLINE_ENTRY& e, auto& self) -> JSON {
    size_t at = declaration_offset(*place.project, place.module, e.line, e.name);
    JSON s = {{"name", e.name},
              {"detail", e.detail},
              {"kind", symbol_kind(e.kind, e.detail)},
              {"range", line_range(&text, e.line)},
              {"selectionRange", range_json(text, at, at + e.name.size())}};
    if (!e.children.empty()) {
      JSON children = JSON::array();
      for (const OUTLINE_ENTRY& child : e.children) children.push_back(self(child, self));
      s["children"] = children;
    }
    return s;
  };
  for (const OUTLINE_ENTRY& e : module_outline(*place.project, place.module))
    symbols.push_back(symbol(e, symbol));
  return symbols;
}

JSON LANGUAGE_SERVER::completion(const JSON& params) {
  const TEXT_POSITION cursor = position_member(params);
  PLACE place = place_of(params, true);
  JSON items = JSON::array();
  if (!place.project || place.module.empty()) return items;
  const TEXT_DOCUMENT& text = *place.document->text;
  const std::string& t = text.text();
  size_t at = text.offset_at(cursor);
  // Walks back over the part of the name already typed. It only serves to find a "." before it;
  // the typed part is not passed to completions, so it does not narrow the list.
  size_t prefix = at;
  while (prefix > 0 && is_name_byte(static_cast<unsigned char>(t[prefix - 1]))) --prefix;
  std::string receiver;
  int indexes = 0;
  size_t dot = prefix;
  while (dot > 0 && (t[dot - 1] == ' ' || t[dot - 1] == '\t')) --dot;
  if (dot > 0 && t[dot - 1] == '.') {
    size_t end = dot - 1;
    while (end > 0 && (t[end - 1] == ' ' || t[end - 1] == '\t')) --end;
    // Indexes after the name (`args[0].`, `grid[i][j + 1].`): each balanced [...] is one.
    while (end > 0 && t[end - 1] == ']') {
      // The first byte read is the closing bracket, which makes the depth 1. For `a[b[1]].` it
      // goes 1, 2, 1, 0, so the nested pair counts as one index and the receiver is `a`.
      int depth = 0;
      size_t open = end;
      while (open > 0) {
        char c = t[--open];
        if (c == ']') ++depth;
        if (c == '[' && --depth == 0) break;
      }
      // The start of the text was reached with a bracket still open, so there is no receiver to
      // name and the list is empty.
      if (depth != 0) return items;
      end = open;
      ++indexes;
      while (end > 0 && (t[end - 1] == ' ' || t[end - 1] == '\t')) --end;
    }
    size_t start = end;
    while (start > 0 && is_name_byte(static_cast<unsigned char>(t[start - 1]))) --start;
    receiver = t.substr(start, end - start);
    // A dot with no name before it, as after a closing parenthesis, offers nothing rather than the
    // names valid without a receiver.
    if (receiver.empty()) return items;
  }
  int line = text.position_at(at).line + 1;
  // Null asks for the names usable at the cursor's line; otherwise the members of the receiver
  // after `indexes` index steps, so `grid[i][j + 1].` passes grid and 2.
  const std::string* receiver_name = receiver.empty() ? nullptr : &receiver;
  std::vector<COMPLETION> found;
  if (receiver_name && !place.latest_checked) {
    // The buffer does not check with the "." being typed, and the last model that did may
    // not know the receiver (a local added since, lines moved). Checked once more without
    // that statement, the buffer's own declarations above the cursor answer.
    auto without = std::make_shared<TEXT_DOCUMENT>(without_statement_at(t, at));
    std::shared_ptr<CHECKED_PROJECT> repaired = check_with_text(place.document->path, without);
    const MODULE* m = repaired->module_named(place.module);
    if (m && m->state >= MODULE_CHECKED)
      found = completions(*repaired, place.module, line, receiver_name, indexes);
  }
  // Reached with an empty list when there is no receiver, when the latest check was usable, or
  // when the repaired text gave nothing; the stored check then answers.
  if (found.empty())
    found = completions(*place.project, place.module, line, receiver_name, indexes);
  for (const COMPLETION& c : found)
    items.push_back({{"label", c.label}, {"kind", completion_kind(c.kind)}, {"detail", c.detail}});
  return items;
}
