// The native build's script as a process of kesl's: it runs in a process group of its
// own, so that a signal meant for kesl reaches every process of the build (the shell,
// Ninja and its compiles), and kesl outlives it. Killed while a build ran, kesl used to end
// at once and release the temp folder's lock while Ninja went on compiling and linking
// there, beside the next run.
#pragma once

#include <string>

// Runs `command` with /bin/sh -c and waits for it to end. A SIGINT, SIGTERM, SIGHUP or
// SIGQUIT that reaches kesl meanwhile (Ctrl-C, an editor cancelling its build, a closed
// terminal, Ctrl-\) is passed on to the build's group (SIGQUIT as SIGTERM, which Ninja
// stops its compiles for); once the build has ended, kesl
// ends by the first such signal, as it would have without a build running. Otherwise returns the command's exit
// status, or -1 when it could not start or ended by a signal of its own.
//
// The group is not the terminal's foreground group, so the build's standard input is
// /dev/null when kesl's is a terminal: a command reading it would be stopped (SIGTTIN)
// and the build would never end.
int run_build_process(const std::string& command);
