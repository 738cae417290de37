// kesl_runtime_web_faults.cpp - faults of a WebAssembly build end the program
// like a failed run-time check, as the signal handlers of the native build
// make them end: what it printed is flushed, the assertion report follows on
// standard output, the failure context on standard error, and the exit
// status is 134.
//
// WebAssembly has no signals: a division by zero, an overflowing division,
// an access outside the memory or an exhausted call stack stops the code and
// throws into JavaScript. main is therefore called through a JavaScript
// function that catches those throws (and only those: exit() and the main
// loop's unwinding pass through) and tells what stopped the code. The runtime
// is in a consistent state then, as nothing of it runs while generated code
// traps, so the report uses stdio.
//
// The call stack is V8's, smaller than a native main thread's, so a
// recursion deep enough to overflow it natively overflows it here too, and
// sooner. The stack in linear memory (locals whose address is taken) is
// bounded by the link's stack check, whose handler (kesl_web_library.js)
// throws the same RangeError as an exhausted call stack.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#pragma pack(push)
#include "kesl_runtime_division_fault.hpp"
#include "kesl_runtime_failure.hpp"
#pragma pack(pop)

namespace {

enum TRAP : int {
  kNoTrap = 0,
  kTrapDivisionByZero,
  kTrapDivisionOverflow,
  kTrapStackOverflow,
  kTrapMemory,
  kTrapOther,
};

__kesl_ref_t g_arguments;
__kesl_int g_result;

void call_main() { g_result = __kesl__main___string_a(g_arguments); }

const char* describe(int trap) {
  switch (trap) {
    case kTrapDivisionByZero: return kesl::kDivisionByZero;
    case kTrapDivisionOverflow: return kesl::kDivisionOverflow;
    case kTrapStackOverflow: return "Stack overflow";
    case kTrapMemory: return "Segmentation fault (invalid memory access)";
    default: return "Fatal signal";
  }
}

}  // namespace

// Calls `entry` (a table index) and returns kNoTrap, or the kind of trap
// that stopped it, after resetting the linear-memory stack pointer to where
// it stood at the call. V8 names its traps in the message: a division or
// remainder by zero, a quotient that does not fit, an access outside the
// memory; "unreachable" is what clang plants where it has proved a division
// by a constant zero (every dereference of generated C is checked first).
// clang-format off
EM_JS(int, kesl_web_call_catching_traps, (int entry), {
  var stack = stackSave();
  try {
    wasmTable.get(entry)();
    return 0;
  } catch (e) {
    if (e instanceof RangeError) {
      stackRestore(stack);
      return 3;
    }
    if (!(e instanceof WebAssembly.RuntimeError)) throw e;
    stackRestore(stack);
    var message = String(e.message);
    var has = function(text) { return message.indexOf(text) >= 0; };
    if (has("by zero") || has("unreachable")) return 1;
    if (has("unrepresentable")) return 2;
    if (has("out of bounds")) return 4;
    return 5;
  }
});
// clang-format on

namespace kesl {

// Faults are caught around main instead (run_main); nothing to install.
void install_failure_handlers() {}

__kesl_int run_main(__kesl_ref_t arguments) {
  g_arguments = arguments;
  int trap = kesl_web_call_catching_traps(reinterpret_cast<int>(&call_main));
  if (trap == kNoTrap) return g_result;
  flush_program_output();
  FIXED_TEXT report;
  report.add("\nAssertion failed!\nInfo: ")
      .add(describe(trap))
      .add("\nFile: unknown\nLine: unknown\n");
  report.write_to(STDOUT_FILENO);
  write_failure_context(STDERR_FILENO);
  _exit(134);
}

}  // namespace kesl
