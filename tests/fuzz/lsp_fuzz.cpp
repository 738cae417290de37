// libFuzzer target over the language server's message handling: the input is a byte
// stream of framed messages, read the way the server reads standard input, and every
// message goes through one server. A fixed preamble initializes it and opens a document,
// so that the fuzzed messages reach the checks and queries and not only the errors of an
// uninitialized server. Any crash, sanitizer report or hang is a finding; every reply
// must be a JSON-RPC message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "lsp/json_rpc.h"
#include "lsp/language_server.h"

namespace {

const char* const PREAMBLE[] = {
    R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"rootUri":"file:///nonexistent"}})",
    R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///nonexistent/a.kesl","text":"struct P { int x; }\nint main(string[] a) { P p; return p.x; }\n"}}})",
};

void check(bool condition) {
  if (!condition) std::abort();
}

void check_replies(const std::vector<nlohmann::json>& replies) {
  for (const nlohmann::json& reply : replies) {
    check(reply.is_object() && reply.value("jsonrpc", "") == "2.0");
    check(reply.contains("method") || reply.contains("result") || reply.contains("error"));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LANGUAGE_SERVER server;
  for (const char* message : PREAMBLE) check_replies(server.handle(message));
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::string body;
  for (int messages = 0; messages < 64 && !server.exit_requested(); ++messages) {
    FRAME_STATUS status = read_message(in, body, 1 << 16);
    if (status == FRAME_END) break;
    check_replies(status == FRAME_OK ? server.handle(body)
                                     : server.handle_unreadable_frame("frame"));
  }
  return 0;
}
