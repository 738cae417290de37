// kesl-lsp: the kesl language server, speaking the editor protocol on standard input and
// output. Logs go to standard error.
#include <poll.h>
#include <unistd.h>

#include <iostream>
#include <optional>

#include "lsp/json_rpc.h"
#include "lsp/language_server.h"

namespace {

// Whether another message has arrived: bytes in the stream's buffer or in the pipe.
bool input_waiting(std::istream& in) {
  if (in.rdbuf()->in_avail() > 0) return true;
  pollfd input{STDIN_FILENO, POLLIN, 0};
  return ::poll(&input, 1, 0) > 0 && (input.revents & POLLIN) != 0;
}

void send_all(const std::vector<nlohmann::json>& replies) {
  for (const nlohmann::json& reply : replies) write_message(std::cout, reply);
}

// Messages are handled as they come, except that a didChange is held back while more
// input waits: when the next message replaces the same document's whole text, the held
// one is dropped unparsed, so a burst of full-text edits costs the reading of one message
// and one check.
int serve() {
  LANGUAGE_SERVER server;
  std::string body;
  std::optional<std::string> held;  // a didChange not handled yet
  DID_CHANGE_FRAME held_frame;
  for (;;) {
    if (held && !input_waiting(std::cin)) {
      send_all(server.handle(std::move(*held), false));
      held.reset();
    }
    FRAME_STATUS status = read_message(std::cin, body);
    if (status == FRAME_END) break;
    bool more = input_waiting(std::cin);
    DID_CHANGE_FRAME frame =
        status == FRAME_OK && (held || more) ? read_did_change(body) : DID_CHANGE_FRAME{};
    if (held && frame.replaces_text && frame.uri == held_frame.uri) held.reset();
    if (held) {
      send_all(server.handle(std::move(*held), true));
      held.reset();
    }
    if (status == FRAME_OK && frame.did_change && more) {
      held = std::move(body);
      held_frame = frame;
      continue;
    }
    if (status == FRAME_OK)
      send_all(server.handle(std::move(body), more));
    else if (status == FRAME_TOO_LARGE)
      send_all(server.handle_unreadable_frame("message too large"));
    else
      send_all(server.handle_unreadable_frame("no Content-Length header"));
    if (server.exit_requested()) return server.exit_status();
  }
  return 1;  // the client went away without "exit"
}

}  // namespace

// Each check runs on a thread of its own with the compiler's large stack (check_project).
int main() {
  std::ios::sync_with_stdio(false);
  return serve();
}
