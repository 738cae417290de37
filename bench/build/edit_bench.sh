#!/bin/sh
# edit_bench.sh KESL RUNTIME_DIR RUNTIME_LIBRARY [LINES...]: the edit loop with kesl's
# regeneration cache (tmp/__kesl_cache) against the same edit after deleting the cache,
# which makes kesl check and write every module as it did before it had one. On the build
# benchmark's projects (default about 50k and 200k lines, modules of about 1,250 lines),
# one module's function bodies changed each time:
#   kesl alone   no build; seconds (medians of five interleaved pairs) and instructions
#                under callgrind where valgrind is installed
#   debug edit   kesl and the debug build after the edit (medians of three pairs)
# Last, an event added to one module early in the order: how many C files kesl rewrote
# and how many modules it reused. A benchmark, not a test: nothing is asserted.
set -eu
kesl=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
runtime=$(cd "$2" && pwd)
library=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
shift 3
sizes=${*:-"50000 200000"}
module_lines=1250
work=$(mktemp -d /tmp/kesl_edit_bench_XXXXXX)
trap 'rm -rf "$work"' EXIT

. "$(dirname "$0")/projects.sh"

median() { printf '%s\n' $1 | sort -n | sed -n "$2p"; }

# edit PROJECT MODE BUMP: seconds of kesl (and the project's build) after m5.kesl's bodies
# changed (BUMP, different each time, changes them), with the cache (MODE cached) or with
# it deleted first (uncached).
edit() {
  generate_module "$units" 5 "$3" > m5.kesl
  [ "$2" = uncached ] && rm -f tmp/__kesl_cache
  start=$(now)
  run_kesl "$1"
  seconds_since "$start"
}

# instructions MODE BUMP: kesl's instruction count for such an edit, without a build.
instructions() {
  generate_module "$units" 5 "$2" > m5.kesl
  [ "$1" = uncached ] && rm -f tmp/__kesl_cache
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$kesl" nobuild.kslproj \
    2>&1 > /dev/null | sed -n 's/.*Collected : //p'
}

for lines in $sizes; do
  modules=$((lines / module_lines))
  [ "$modules" -ge 20 ] || modules=20
  units=$((lines / 29 / modules))
  dir="$work/p$lines"
  mkdir -p "$dir"
  cd "$dir"
  write_project "$dir" "$modules" "$units"
  echo "$(cat ./*.kesl | wc -l) lines in $modules modules + main + the runtime's module," \
    "$(nproc) cores; with the cache / without it:"

  run_kesl nobuild.kslproj
  cached=""
  uncached=""
  for round in 1 2 3 4 5; do
    cached="$cached $(edit nobuild.kslproj cached $((2 * round)))"
    uncached="$uncached $(edit nobuild.kslproj uncached $((2 * round + 1)))"
    run_kesl nobuild.kslproj  # the cache again for the next cached edit
  done
  with=$(median "$cached" 3)
  without=$(median "$uncached" 3)
  printf 'kesl alone:  %.3f s / %.3f s = %.3f\n' "$with" "$without" "$(ratio "$with" "$without")"
  if command -v valgrind > /dev/null; then
    with=$(instructions cached 20)
    without=$(instructions uncached 21)
    run_kesl nobuild.kslproj
    printf 'kesl alone:  %s / %s instructions = %.3f\n' "$with" "$without" \
      "$(ratio "$with" "$without")"
  fi

  run_kesl debug.kslproj
  cached=""
  uncached=""
  for round in 1 2 3; do
    cached="$cached $(edit debug.kslproj cached $((30 + 2 * round)))"
    uncached="$uncached $(edit debug.kslproj uncached $((31 + 2 * round)))"
    run_kesl debug.kslproj
  done
  with=$(median "$cached" 2)
  without=$(median "$uncached" 2)
  printf 'debug edit:  %.3f s / %.3f s = %.3f\n' "$with" "$without" "$(ratio "$with" "$without")"

  run_kesl nobuild.kslproj
  touch "$work/marker" && sleep 1
  printf 'event Added { int n; }\n' >> m1.kesl
  KESL_CACHE_REPORT=1 "$kesl" nobuild.kslproj 2> "$work/report" > "$work/kesl_output"
  echo "an event added to m1.kesl: kesl rewrote $(find tmp -name '*.c' -newer "$work/marker" |
    wc -l) of $((modules + 3)) C files; $(sed 's/^kesl: //' "$work/report")"
  echo
  cd "$work"
done
