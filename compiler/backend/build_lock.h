// Runs of kesl on the same project take turns: each holds an exclusive lock on its temp
// folder from the first file it writes there to its end, across the writes of the C files
// and the native build, so that two runs (an editor's build on save beside a terminal
// build) never mix their files.
#pragma once

#include <string>

// Takes the lock of `temp_dir` (the file .kesl-lock in it, made with the folder when
// missing), waiting for another run that holds it after saying so on standard error.
// Held until the process ends; taking it again is free. False when the lock file cannot
// be opened (a read-only folder): the run goes on unlocked, as the writes that follow
// report what matters.
bool lock_temp_folder(const std::string& temp_dir);
