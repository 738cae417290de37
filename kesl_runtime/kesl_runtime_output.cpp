// kesl_runtime_output.cpp - a program's output either reaches its
// destination or the program says that it did not.
//
// stdio keeps only a sticky error flag, so each print notes the cause of the
// first failed write while errno still holds it; at the end of main the
// output is flushed and checked, and a failure ends the program with the
// assertion report on standard error (standard output is what failed) and
// status 134. SIGXFSZ is ignored, so that a write past the file size limit
// fails with EFBIG like any other write instead of killing the program
// unreported.
//
// SIGTERM, SIGINT and SIGHUP flush what the program printed and still end it
// by the same signal, so that its parent sees how it ended. A signal the
// parent set to be ignored stays ignored.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#pragma pack(push)
#include "kesl_runtime_failure.hpp"
#pragma pack(pop)

namespace kesl {
namespace {

constexpr int kFailureExitStatus = 134;
constexpr int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

int g_output_error;  // errno of the first failed write to standard output, 0 if none

void on_termination_signal(int signal) {
  flush_program_output();
  // The handler was reset to the default on entry; the signal is blocked
  // while it runs, so it ends the program once unblocked.
  std::raise(signal);
  sigset_t pending;
  sigemptyset(&pending);
  sigaddset(&pending, signal);
  sigprocmask(SIG_UNBLOCK, &pending, nullptr);
  _exit(128 + signal);  // not reached
}

}  // namespace

void note_output_result() {
  if (g_output_error == 0 && ferror_unlocked(stdout)) g_output_error = errno != 0 ? errno : EIO;
}

void install_output_handlers() {
  std::signal(SIGXFSZ, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = on_termination_signal;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int signal : kTerminationSignals) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

void check_program_output() {
  errno = 0;
  bool flushed = std::fflush(stdout) == 0;
  if (flushed && !ferror_unlocked(stdout)) return;
  int cause = g_output_error != 0 ? g_output_error : errno != 0 ? errno : EIO;
  std::fprintf(stderr,
               "\nAssertion failed!\nInfo: Standard output could not be written: %s\n"
               "File: unknown\nLine: unknown\n",
               std::strerror(cause));
  std::fflush(stderr);
  std::_Exit(kFailureExitStatus);  // exit would try the failed flush again
}

}  // namespace kesl
