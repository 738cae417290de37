#!/bin/sh
# Builds and runs the division benchmark: run.sh [build directory] (default build).
# Prints the per-division times and the ratio with/without the signal handlers.
set -e
build=${1:-build}
cmake --build "$build" --target division_bench
"$build/bin/division_bench"
