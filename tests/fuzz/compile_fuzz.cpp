// libFuzzer target over the compiler short of the C back end: the input bytes are scanned
// with both token sets, loaded as a project file, and compiled as source modules through
// every checking stage (parse, both declaration passes, the entry point, the body pass
// and value sizes). A NUL byte splits the input into two modules, so that declarations
// and lookups across modules are reached too. Any crash, sanitizer report, hang or broken
// invariant is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sys/resource.h>
#include <sstream>
#include <string>
#include <vector>

#include "semantic/compiler_context.h"
#include "driver/large_stack.h"
#include "driver/project_tokens.h"
#include "driver/stages.h"
#include "frontend/scanner.h"
#include "frontend/source_parser.h"
#include "frontend/tokens.h"
#include "semantic/declarations.h"
#include "semantic/statements.h"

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
                                   const std::string& text, size_t read_block_size) {
  std::istringstream in(text);
  SCANNER scanner(tables, in, read_block_size);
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

// The scanner reads tokens in place inside a block and byte by byte across a block end,
// so reading in blocks of a few bytes, where nearly every token crosses an end, must give
// the same tokens as reading in whole blocks.
void scan_across_block_ends(const SCANNER_TABLES& tables, int kind_count, const std::string& text) {
  std::vector<TOKEN> whole = scan_everything(tables, kind_count, text, SCANNER::READ_BLOCK_SIZE);
  size_t small_block = 1 + (text.empty() ? 0 : static_cast<unsigned char>(text[0]) % 16);
  check(whole == scan_everything(tables, kind_count, text, small_block));
}

// The driver's stages up to the back end, with its rule that a module that failed a stage
// is skipped by the later ones. Returns the error count.
int check_modules(const std::vector<std::string>& sources, std::ostringstream& messages) {
  COMPILER_CONTEXT context;
  context.diagnostics.set_stream(&messages);
  for (size_t i = 0; i < sources.size(); ++i) {
    auto module = std::make_unique<MODULE>();
    module->display_name = std::string(1, static_cast<char>('a' + i));
    context.modules.emplace(module->display_name, std::move(module));
  }
  int errors = 0;
  auto add = [&](int count) {
    check(count >= 0);
    errors += count;
    return count;
  };
  size_t i = 0;
  for (auto& [name, module] : context.modules) {
    context.set_info(name);
    std::istringstream in(sources[i++]);
    PARSE_RESULT parsed = parse_module(context, *module, in);
    module->root = parsed.root;
    add(parsed.syntax_errors);
    if (parsed.failed) {
      check(module->root == nullptr);
      module->node_arena.release();
      continue;
    }
    check(parsed.syntax_errors == 0);
    module->state = MODULE_PARSED;
    if (!add(declare_types(context, *module))) module->state = MODULE_DECLARED;
  }
  for (auto& [name, module] : context.modules) {
    if (module->state != MODULE_DECLARED) continue;
    context.set_info(name);
    if (!add(declare_members(context, *module))) module->state = MODULE_CHECKED;
  }
  if (errors == 0) add(check_entry_point(context));
  std::vector<int> body_errors;
  for (auto& [name, module] : context.modules) {
    int count = 0;
    if (module->state == MODULE_CHECKED) {
      context.set_info(name);
      count = add(check_bodies(context, *module));
    }
    body_errors.push_back(count);
  }
  i = 0;
  for (auto& [name, module] : context.modules) {
    if (module->state == MODULE_CHECKED && body_errors[i] == 0) {
      context.set_info(name);
      add(compute_value_sizes(context, *module));
    }
    ++i;
  }
  return errors;
}

// The compiler runs the checker on a large stack (its recursion follows the nesting of
// the source). A new thread per input spends half the time of a small input in mmap and
// clone, so when the process's own stack may grow as large (`ulimit -s unlimited`) the
// target runs on it instead.
bool main_stack_is_large() {
  rlimit limit{};
  return getrlimit(RLIMIT_STACK, &limit) == 0 &&
         (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= COMPILER_STACK_BYTES);
}

int on_large_stack(const std::function<int()>& work) {
  static const bool large = main_stack_is_large();
  return large ? work() : run_with_large_stack(work);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  scan_across_block_ends(SOURCE_SCANNER_TABLES, SOURCE_TOKEN_COUNT, text);
  scan_across_block_ends(PROJECT_SCANNER_TABLES, PROJECT_TOKEN_COUNT, text);

  {
    std::ostringstream sink;  // loader messages are not checked, only that they come out
    COMPILER_CONTEXT context;
    context.diagnostics.set_stream(&sink);
    std::istringstream in(text);
    load_project(context, in);
  }

  std::vector<std::string> sources;
  size_t split = text.find('\0');
  if (split == std::string::npos) {
    sources.push_back(text);
  } else {
    sources.push_back(text.substr(0, split));
    sources.push_back(text.substr(split + 1));
  }
  std::ostringstream messages;
  int errors = on_large_stack([&] { return check_modules(sources, messages); });
  // Every counted error was reported: a count without a line would leave a user with a
  // failed compile and nothing to fix.
  check(errors == 0 || !messages.str().empty());
  return 0;
}
