// kesl-lsp: the kesl language server, speaking the editor protocol on standard input and
// output. Logs go to standard error.
#include <poll.h>
#include <unistd.h>

#include <iostream>

#include "driver/large_stack.h"
#include "lsp/json_rpc.h"
#include "lsp/language_server.h"

namespace {

// Whether another message has arrived: bytes in the stream's buffer or in the pipe.
bool input_waiting(std::istream& in) {
  if (in.rdbuf()->in_avail() > 0) return true;
  pollfd input{STDIN_FILENO, POLLIN, 0};
  return ::poll(&input, 1, 0) > 0 && (input.revents & POLLIN) != 0;
}

int serve() {
  LANGUAGE_SERVER server;
  std::string body;
  for (;;) {
    FRAME_STATUS status = read_message(std::cin, body);
    if (status == FRAME_END) break;
    std::vector<nlohmann::json> replies;
    if (status == FRAME_OK)
      replies = server.handle(std::move(body), input_waiting(std::cin));
    else if (status == FRAME_TOO_LARGE)
      replies = server.handle_unreadable_frame("message too large");
    else
      replies = server.handle_unreadable_frame("no Content-Length header");
    for (const nlohmann::json& reply : replies) write_message(std::cout, reply);
    if (server.exit_requested()) return server.exit_status();
  }
  return 1;  // the client went away without "exit"
}

}  // namespace

// The server checks on its own thread, with the compiler's large stack: the checker
// recurses as deep as the source nests.
int main() {
  std::ios::sync_with_stdio(false);
  return run_with_large_stack(serve);
}
