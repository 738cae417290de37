// kesl-lsp: the kesl language server, speaking the editor protocol on standard input and
// output. Logs go to standard error.
//
//   kesl-lsp [--stdio] [--max-source-megabytes N]
//
// --stdio is the only transport, accepted because clients pass it; --max-source-megabytes
// sets the most source text one check of a project holds (512 by default).
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <iostream>

#include "lsp/held_changes.h"
#include "lsp/json_rpc.h"
#include "lsp/language_server.h"

namespace {

// A reading buffer larger than this is freed when input pauses: a burst reuses its
// buffers, an idle server holds no copy of a text it has handed on.
constexpr size_t IDLE_BUFFER_BYTES = 1 << 16;

// Whether another message has arrived: bytes in the stream's buffer or in the pipe.
bool input_waiting(std::istream& in) {
  if (in.rdbuf()->in_avail() > 0) return true;
  pollfd input{STDIN_FILENO, POLLIN, 0};
  return ::poll(&input, 1, 0) > 0 && (input.revents & POLLIN) != 0;
}

// A pipe holds 64 KB by default: a client writing a burst of whole texts would wait for
// the server to drain every 64 KB. A wider pipe lets it write ahead in larger blocks; a
// file, a terminal or a refused size leaves standard input as it is.
void widen_input_pipe() {
  constexpr int PIPE_BYTES = 1 << 20;  // the size Linux grants without privileges
  ::fcntl(STDIN_FILENO, F_SETPIPE_SZ, PIPE_BYTES);
}

void send_all(const std::vector<nlohmann::json>& replies) {
  for (const nlohmann::json& reply : replies) write_message(std::cout, reply);
}

// Messages are handled as they come, except that a didChange is held back while more
// input waits (HELD_CHANGES): a later change that replaces the same document's whole text
// drops it unparsed, so a burst of full-text edits costs the reading of its messages and
// one check. The next message is read into a dropped text's buffer, so that a burst
// allocates and clears no memory per edit; buffers are given back once input pauses.
int serve(size_t max_source_bytes) {
  LANGUAGE_SERVER server(max_source_bytes);
  HELD_CHANGES held;
  std::string body;
  // Hands the held changes to the server in order; the checks they note wait for the
  // message after them, or run now unless `more_input`.
  auto handle_held = [&](bool more_input) {
    while (!held.empty()) {
      std::string oldest = held.take_oldest();
      send_all(server.handle(std::move(oldest), more_input || !held.empty()));
    }
  };
  for (;;) {
    if ((!held.empty() || body.capacity() > IDLE_BUFFER_BYTES) && !input_waiting(std::cin)) {
      handle_held(false);
      std::string().swap(body);
      held.release_spare();
    }
    FRAME_STATUS status = read_message(std::cin, body);
    if (status == FRAME_END) break;
    bool more = input_waiting(std::cin);
    DID_CHANGE_FRAME frame =
        status == FRAME_OK && (!held.empty() || more) ? read_did_change(body) : DID_CHANGE_FRAME{};
    if (frame.replaces_text) held.drop_document(frame.uri);
    if (frame.did_change && more) {
      while (held.full_for(body.size())) send_all(server.handle(held.take_oldest(), true));
      held.hold(body, frame.uri);
      continue;
    }
    handle_held(true);
    if (status == FRAME_OK)
      send_all(server.handle(std::move(body), more));
    else if (status == FRAME_TOO_LARGE)
      send_all(server.handle_unreadable_frame("message too large", more));
    else
      send_all(server.handle_unreadable_frame("no Content-Length header", more));
    if (server.exit_requested()) return server.exit_status();
  }
  return 1;  // the client went away without "exit"
}

constexpr const char* USAGE = "usage: kesl-lsp [--stdio] [--max-source-megabytes N]\n";
// Keeps the limit's bytes far from overflowing a size_t; no host holds that much text.
constexpr unsigned long MAX_SOURCE_MEGABYTES = 1ul << 24;

// The megabytes of a --max-source-megabytes value, or 0 when it is no whole number in
// 1..MAX_SOURCE_MEGABYTES.
unsigned long source_megabytes(const char* text) {
  unsigned long value = 0;
  const char* end = text + std::strlen(text);
  auto [rest, error] = std::from_chars(text, end, value);
  if (error != std::errc() || rest != end || value > MAX_SOURCE_MEGABYTES) return 0;
  return value;
}

}  // namespace

// Each check runs on a thread of its own with the compiler's large stack (check_project).
int main(int argc, char** argv) {
  size_t max_source_bytes = MAX_CHECKED_TEXT_BYTES;
  for (int i = 1; i < argc; ++i) {
    std::string_view option = argv[i];
    if (option == "--stdio") continue;
    if (option == "--help") {
      std::cout << USAGE;
      return 0;
    }
    if (option == "--max-source-megabytes") {
      const char* value = i + 1 < argc ? argv[++i] : "";
      unsigned long megabytes = source_megabytes(value);
      if (megabytes == 0) {
        std::cerr << "kesl-lsp: --max-source-megabytes takes a whole number from 1 to "
                  << MAX_SOURCE_MEGABYTES << ", not '" << value << "'\n";
        return 2;
      }
      max_source_bytes = size_t{megabytes} << 20;
      continue;
    }
    std::cerr << "kesl-lsp: unknown option '" << argv[i] << "'\n" << USAGE;
    return 2;
  }
  std::ios::sync_with_stdio(false);
  widen_input_pipe();
  return serve(max_source_bytes);
}
