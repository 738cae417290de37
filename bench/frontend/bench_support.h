// What the compiler benchmarks share: timed runs in fresh processes, the best of several
// runs, the printed rows, and writing a generated project to disk.
#pragma once

#include <string>
#include <vector>

#include "source_generator.h"

// The outcome of one timed run.
struct RUN_RESULT {
  static constexpr int STAGES_MAX = 8;
  double seconds = -1;                    // negative when the run failed
  int names = 0;                          // entries of the name pool at the end of the run
  int errors = 0;                         // diagnostics and syntax errors the run counted
  double stage_seconds[STAGES_MAX] = {};  // for benchmarks that time stages apart
};

// One kind of timed run (a row of the benchmark's table) over a generated project.
using TIMED_RUN = RUN_RESULT (*)(const std::vector<GENERATED_MODULE>& project);

// Each timed run happens in a new process: the program runs itself again as
// "PROGRAM --run ROW LINES", and that child generates the project, times `runs[ROW]` on
// it and prints the result. The name pool is process-wide and never shrinks, so a second
// run in the same process would find every name interned already and time only the
// lookups; a new process starts empty, as a compile does.
//
// Call first in main: when the arguments ask for a child run, does it and returns true
// with the exit status in *status.
bool serve_child_run(int argc, char** argv, const std::vector<TIMED_RUN>& runs, int* status);

// The best of `count` child runs of row `row` on a project of `lines` lines (the fastest
// counts: these machines are noisy). seconds < 0 when a run failed.
RUN_RESULT best_of(int count, int row, int lines);

// "what   N lines   S s   R lines/s   cost per line xF   names K"; the cost factor is the
// seconds per line against `base_seconds_per_line` (the smallest size of the same row).
void print_row(const char* what, int lines, const RUN_RESULT& result, double base_seconds_per_line);

int count_lines(const std::vector<GENERATED_MODULE>& project);

// Writes the modules and a project file naming them into `directory`; the target settings
// use the gcc preset with the runtime's header directory and library given.
bool write_project(const std::string& directory, const std::vector<GENERATED_MODULE>& modules,
                   const std::string& runtime_dir, const std::string& runtime_library);
