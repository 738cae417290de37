// kesl_runtime_signals.cpp - fatal signals end the program like a failed
// run-time check: what it printed is flushed, the assertion report follows
// on standard output, the failure context on standard error, and the exit
// status is 134.
//
// The handlers run on an alternate stack, so that a stack overflow can be
// reported, and use only async-signal-safe calls. SIGABRT is left alone: the
// runtime never raises it, and a C library abort keeps its own meaning.
//
// Under AddressSanitizer these handlers replace the sanitizer's (which
// allows user handlers by default): the report is the program's, the same
// with and without the sanitizer.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <ucontext.h>
#include <unistd.h>

#pragma pack(push)
#include "kesl_runtime_division_fault.hpp"
#include "kesl_runtime_failure.hpp"
#pragma pack(pop)

namespace kesl {
namespace {

constexpr int kFailureExitStatus = 134;
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};

// Room for the handler and what it calls, sanitizer-instrumented included.
alignas(16) char g_signal_stack[256 * 1024];

// The main thread's stack: its top (the end of the [stack] mapping) and the
// lowest address it may grow to (0 when its size is unlimited).
uintptr_t g_stack_top;
uintptr_t g_stack_floor;

// A stack access that faults lies just below the stack pointer (a push, a
// call, a frame being filled) or a frame's size above it.
constexpr uintptr_t kNearStackPointer = 1u << 20;
// The kernel keeps a gap below the stack's limit; faults land in it too.
constexpr uintptr_t kGuardGap = 4u << 20;

void find_stack_bounds() {
  if (FILE* maps = std::fopen("/proc/self/maps", "r")) {
    char line[512];
    while (std::fgets(line, sizeof line, maps) != nullptr) {
      unsigned long low = 0;
      unsigned long high = 0;
      if (std::strstr(line, "[stack]") != nullptr &&
          std::sscanf(line, "%lx-%lx", &low, &high) == 2) {
        g_stack_top = high;
        break;
      }
    }
    std::fclose(maps);
  }
  rlimit limit{};
  if (g_stack_top != 0 && getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      limit.rlim_cur < g_stack_top)
    g_stack_floor = g_stack_top - limit.rlim_cur;
}

bool is_stack_overflow(uintptr_t address, uintptr_t stack_pointer) {
  if (g_stack_top == 0 || address >= g_stack_top) return false;
  if (g_stack_floor != 0 && address + kGuardGap < g_stack_floor) return false;
  uintptr_t distance = address > stack_pointer ? address - stack_pointer : stack_pointer - address;
  return distance < kNearStackPointer;
}

// The instruction gcc plants where it has proved an operation always
// invalid. In generated C every dereference is guarded by a null check and
// -fwrapv defines overflow, so the one such operation left is a division or
// remainder by a constant zero.
bool is_planted_trap(const void* pc) {
  const auto* code = static_cast<const uint8_t*>(pc);
  return code[0] == 0x0F && code[1] == 0x0B;
}

const char* describe(int signal, const siginfo_t* info, const ucontext_t* context) {
  const mcontext_t& registers = context->uc_mcontext;
  switch (signal) {
    case SIGFPE:
      if (info->si_code == FPE_INTDIV) return describe_division_fault(context);
      if (info->si_code == FPE_INTOVF) return kDivisionOverflow;
      return "Floating-point exception";
    case SIGILL:
      if (is_planted_trap(
              reinterpret_cast<const void*>(static_cast<uintptr_t>(registers.gregs[REG_EIP]))))
        return kDivisionByZero;
      return "Illegal instruction";
    case SIGSEGV:
    case SIGBUS:
      if (is_stack_overflow(reinterpret_cast<uintptr_t>(info->si_addr),
                            static_cast<uintptr_t>(registers.gregs[REG_ESP])))
        return "Stack overflow";
      return signal == SIGSEGV ? "Segmentation fault (invalid memory access)"
                               : "Bus error (invalid memory access)";
    default: return "Fatal signal";
  }
}

// The place of a fault is not known to the runtime: the code that faulted
// carries no file and line of its own.
void on_fatal_signal(int signal, siginfo_t* info, void* context) {
  const char* what = describe(signal, info, static_cast<const ucontext_t*>(context));
  flush_program_output();
  FIXED_TEXT report;
  report.add("\nAssertion failed!\nInfo: ").add(what).add("\nFile: unknown\nLine: unknown\n");
  report.write_to(STDOUT_FILENO);
  write_failure_details(STDERR_FILENO);
  _exit(kFailureExitStatus);
}

}  // namespace

void install_failure_handlers() {
  find_stack_bounds();
  stack_t alternate{};
  alternate.ss_sp = g_signal_stack;
  alternate.ss_size = sizeof g_signal_stack;
  if (sigaltstack(&alternate, nullptr) != 0)
    return;  // without an alternate stack the signals keep their default end
  struct sigaction action {};
  action.sa_sigaction = on_fatal_signal;
  // A fault inside the handler itself ends the program the default way.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int signal : kFatalSignals) sigaction(signal, &action, nullptr);
}

__kesl_int run_main(__kesl_ref_t arguments) { return __kesl__main___string_a(arguments); }

}  // namespace kesl
