#!/bin/sh
# build_bench.sh KESL RUNTIME_DIR RUNTIME_LIBRARY [LINES...]: the native build of generated
# projects (default about 50k and 200k lines, modules of about 1,250 lines, at least 20),
# measured side by side in one run. Once per project:
#   kesl_s    kesl alone, writing the C files (no build)
#   single_s  the former build.sh: one `gcc -O2 -g` command over every C file
# then for each build (release: the default, -O2 with link-time optimisation; O2: the
# same without it, options_add = "-fno-lto"; debug: build = debug):
#   full_s    kesl + build from a clean temp folder, and single_s / full_s
#   edit_s    kesl + build after one module's function bodies changed, and edit_s / full_s;
#             objs is how many objects that edit compiled again
#   noop_s    kesl + build with nothing changed; noop-kesl is the build's own part
# (edit_bench.sh measures the same edit with and without kesl's regeneration cache.)
# Last, an event added to one module early in the order: how many C files kesl rewrote.
# A benchmark, not a test: the figures are printed, nothing is asserted.
set -eu
kesl=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
runtime=$(cd "$2" && pwd)
library=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
shift 3
sizes=${*:-"50000 200000"}
module_lines=1250
work=$(mktemp -d /tmp/kesl_build_bench_XXXXXX)
trap 'rm -rf "$work"' EXIT

. "$(dirname "$0")/projects.sh"

timed_kesl() { # timed_kesl PROJECT: seconds of kesl and its build
  start=$(now)
  run_kesl "$1"
  seconds_since "$start"
}
newer_than_marker() { find tmp -name "$1" -newer "$work/marker" | wc -l; }
mark() { touch "$work/marker" && sleep 1; }

for lines in $sizes; do
  modules=$((lines / module_lines))
  [ "$modules" -ge 20 ] || modules=20
  units=$((lines / 29 / modules))
  dir="$work/p$lines"
  mkdir -p "$dir"
  cd "$dir"
  write_project "$dir" "$modules" "$units"
  actual_lines=$(cat ./*.kesl | wc -l)

  # The C files once, then the former single command over them.
  kesl_only=$(timed_kesl nobuild.kslproj)
  files=$(for f in tmp/*.c; do printf "'%s' " "$f"; done)
  start=$(now)
  eval "gcc -m32 -fshort-wchar -fno-strict-aliasing -fwrapv -O2 -g -I'$runtime' $files -o single '$library' -lstdc++ -lm"
  single=$(seconds_since "$start")
  echo "$actual_lines lines in $modules modules + main + the runtime's module, $(nproc) cores:" \
    "kesl alone $(printf '%.3f' "$kesl_only") s, the former single command $(printf '%.2f' "$single") s"
  printf '%-8s %9s %11s %9s %9s %5s %9s %9s\n' build full_s single/full edit_s edit/full objs \
    noop_s noop-kesl
  for build in release O2 debug; do
    rm -rf tmp out
    full=$(timed_kesl "$build.kslproj")
    [ "$(./out/bench)" = "$(./single)" ] || { echo "$build: the programs differ"; exit 1; }
    mark
    generate_module "$units" 5 1 > m5.kesl
    edit=$(timed_kesl "$build.kslproj")
    objects=$(newer_than_marker '*.o')
    generate_module "$units" 5 0 > m5.kesl
    run_kesl "$build.kslproj"
    noop=$(timed_kesl "$build.kslproj")
    printf '%-8s %9.2f %10.1fx %9.2f %9.4f %5d %9.3f %9.3f\n' "$build" "$full" \
      "$(ratio "$single" "$full")" "$edit" "$(ratio "$edit" "$full")" "$objects" "$noop" \
      "$(echo "$noop - $kesl_only" | bc -l)"
    [ "$build" = release ] && release_full=$full
  done
  echo "debug full / release full: $(printf '%.3f' "$(ratio "$full" "$release_full")")"

  mark
  printf 'event Added { int n; }\n' >> m1.kesl
  run_kesl nobuild.kslproj
  echo "an event added to m1.kesl: kesl rewrote $(newer_than_marker '*.c') of $((modules + 3)) C files"
  echo
  cd "$work"
done
