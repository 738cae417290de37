#!/bin/sh
# concurrent_builds.sh KESL RUNTIME_DIR RUNTIME_LIBRARY WORK_DIR [ROUNDS]
#
# Two and then three kesl runs started together on the same project (an editor's build on
# save beside a terminal build) take turns on the temp folder: in every round each run
# succeeds and the program is the one of that round's sources.
set -u
kesl=$1
runtime_dir=$2
runtime_library=$3
work=$4
rounds=${5:-40}
. "$(dirname "$0")/fixture.sh"
rm -rf "$work"
mkdir -p "$work"

project="$work/p"
make_project "$project" 'build = debug;'
for runs in 2 3; do
  round=1
  while [ $round -le "$rounds" ]; do
    # Each round changes a module's C, so that every run has compiles and a link to do.
    printf 'int twice(int n) { int r = %d; return n * 2 + r - r; }\n' "$round$runs" > "$project/a.kesl"
    run=1
    pids=
    while [ $run -le $runs ]; do
      (cd "$project" && exec "$kesl" p.kslproj > "output.$run" 2>&1) &
      pids="$pids $!"
      run=$((run + 1))
    done
    run=1
    for pid in $pids; do
      wait "$pid" || fail "round $round of $runs runs: run $run failed: $(cat "$project/output.$run")"
      run=$((run + 1))
    done
    expect_program "$project" ./out/prog
    grep -q "r = $round$runs;" "$project/tmp/a.kesl.c" || fail "round $round: stale C file"
    round=$((round + 1))
  done
done
echo "concurrent builds: $rounds rounds of 2 and of 3 runs passed"
