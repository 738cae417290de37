// libFuzzer target over the front end: the input bytes are scanned with both token sets,
// loaded as a project file and parsed as a source module. Any crash, sanitizer report,
// hang or broken scanner invariant is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "driver/compiler_context.h"
#include "driver/project_tokens.h"
#include "driver/stages.h"
#include "frontend/scanner.h"
#include "frontend/source_parser.h"
#include "frontend/tokens.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

struct TOKEN {
  int kind;
  std::string text;
  int line;
  bool operator==(const TOKEN&) const = default;
};

// Every token consumes at least one byte (the end of input excepted), so a scan of n bytes
// yields at most n + 1 tokens; lines only grow and never pass the count of line feeds.
std::vector<TOKEN> scan_everything(const SCANNER_TABLES& tables, int kind_count,
                                   const std::string& text) {
  std::istringstream in(text);
  SCANNER scanner(tables, in);
  size_t line_feeds = 0;
  for (char c : text) line_feeds += c == '\n';
  std::vector<TOKEN> tokens;
  size_t token_bytes = 0;
  int last_line = 0;
  for (;;) {
    int kind = scanner.next_token();
    check(tokens.size() <= text.size());
    check(kind >= SCANNER::ERROR_TOKEN && kind < kind_count);
    check(scanner.line() >= last_line && static_cast<size_t>(scanner.line()) <= line_feeds);
    last_line = scanner.line();
    tokens.push_back({kind, scanner.text(), scanner.line()});
    if (kind == SCANNER::END_OF_INPUT) break;
    check(kind == SCANNER::ERROR_TOKEN || !scanner.text().empty());
    token_bytes += scanner.text().size();
    check(token_bytes <= text.size());
  }
  check(scanner.next_token() == SCANNER::END_OF_INPUT);
  return tokens;
}

// Blanks in front change nothing but where the read blocks end: padding the text so that
// its first bytes sit just before the end of the first block must give the same tokens.
void scan_across_block_end(const SCANNER_TABLES& tables, int kind_count,
                           const std::string& text) {
  std::vector<TOKEN> plain = scan_everything(tables, kind_count, text);
  size_t padding = SCANNER::READ_BLOCK_SIZE - 1 - (text.empty() ? 0 : static_cast<unsigned char>(text[0]) % 16);
  std::vector<TOKEN> padded = scan_everything(tables, kind_count, std::string(padding, ' ') + text);
  check(plain == padded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  scan_across_block_end(SOURCE_SCANNER_TABLES, SOURCE_TOKEN_COUNT, text);
  scan_across_block_end(PROJECT_SCANNER_TABLES, PROJECT_TOKEN_COUNT, text);

  std::ostringstream sink;  // messages are not checked, only that they come out cleanly
  {
    COMPILER_CONTEXT context;
    context.diagnostics.set_stream(&sink);
    std::istringstream in(text);
    load_project(context, in);
  }
  {
    COMPILER_CONTEXT context;
    context.diagnostics.set_stream(&sink);
    MODULE module;
    module.display_name = "fuzz";
    context.set_info(module.display_name);
    std::istringstream in(text);
    parse_module(context, module, in);
  }
  return 0;
}
