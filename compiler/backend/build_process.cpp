#include "backend/build_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace {

static_assert(sizeof(pid_t) <= sizeof(sig_atomic_t), "a process group fits the handler's flag");

// Shared with the handler: the build's process group once it runs (0 before), and the
// first signal that asked kesl to end (0 when none has).
volatile sig_atomic_t build_group = 0;
volatile sig_atomic_t ending_signal = 0;

constexpr int PASSED_ON[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int PASSED_ON_COUNT = sizeof PASSED_ON / sizeof PASSED_ON[0];

// Ninja stops its compiles on SIGINT, SIGTERM and SIGHUP; SIGQUIT would end it at once
// and leave them running, so the build gets SIGTERM in its place.
int signal_for_build(int number) { return number == SIGQUIT ? SIGTERM : number; }

extern "C" void pass_on(int number) {
  if (ending_signal == 0) ending_signal = number;
  if (build_group > 0) ::kill(-static_cast<pid_t>(build_group), signal_for_build(number));
}

// Catches the signals kesl passes on, except one it was started with ignored (a
// background job's SIGINT): the build inherits that one ignored, as kesl has it.
class PASSING_ON {
 public:
  PASSING_ON() {
    struct sigaction action {};
    action.sa_handler = pass_on;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < PASSED_ON_COUNT; ++i) {
      ::sigaction(PASSED_ON[i], nullptr, &former_[i]);
      caught_[i] = former_[i].sa_handler != SIG_IGN;
      if (caught_[i]) ::sigaction(PASSED_ON[i], &action, nullptr);
    }
  }
  ~PASSING_ON() {
    for (int i = 0; i < PASSED_ON_COUNT; ++i)
      if (caught_[i]) ::sigaction(PASSED_ON[i], &former_[i], nullptr);
  }
  PASSING_ON(const PASSING_ON&) = delete;
  PASSING_ON& operator=(const PASSING_ON&) = delete;
  // The child's dispositions: the caught signals back to their defaults.
  void set_defaults(posix_spawnattr_t* attributes) const {
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int i = 0; i < PASSED_ON_COUNT; ++i)
      if (caught_[i]) sigaddset(&defaults, PASSED_ON[i]);
    posix_spawnattr_setsigdefault(attributes, &defaults);
  }

 private:
  struct sigaction former_[PASSED_ON_COUNT];
  bool caught_[PASSED_ON_COUNT];
};

// After the shell has ended by a passed-on signal, Ninja (in the same group) may still be
// stopping its compiles: wait, up to ten seconds, until no process of the group is left.
void wait_for_group_to_end(pid_t group) {
  const timespec pause{0, 5 * 1000 * 1000};
  for (int waited = 0; waited < 2000 && ::kill(-group, 0) == 0; ++waited)
    ::nanosleep(&pause, nullptr);
}

// The shell's wait status; -1 when it could not be started.
int spawn_and_wait(const std::string& command, const PASSING_ON& passing_on) {
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setpgroup(&attributes, 0);
  passing_on.set_defaults(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (::isatty(STDIN_FILENO))
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  const char* arguments[] = {"sh", "-c", command.c_str(), nullptr};
  pid_t child = 0;
  int failed = ::posix_spawn(&child, "/bin/sh", &actions, &attributes,
                             const_cast<char* const*>(arguments), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) return -1;
  build_group = child;
  // A signal that came before the group was known has not reached it yet.
  if (ending_signal != 0) ::kill(-child, signal_for_build(ending_signal));
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      status = -1;
      break;
    }
  }
  if (ending_signal != 0) wait_for_group_to_end(child);
  build_group = 0;
  return status;
}

}  // namespace

int run_build_process(const std::string& command) {
  ending_signal = 0;
  int status;
  {
    PASSING_ON passing_on;
    status = spawn_and_wait(command, passing_on);
  }
  if (int number = ending_signal; number != 0) {
    ::signal(number, SIG_DFL);
    ::raise(number);
  }
  if (status < 0 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}
