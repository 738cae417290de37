#!/bin/sh
# Builds and runs the division benchmark: run.sh [build directory] (default build).
# Prints the per-division times, the ratio with/without the signal handlers and the
# ratio of the checked divisions generated C writes to plain ones.
set -e
build=${1:-build}
cmake --build "$build" --target division_bench
"$build/bin/division_bench"
