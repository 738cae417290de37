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
# Then the regeneration cache (tmp/__kesl_cache) on a one-line edit, side by side with the
# same edit after the cache was deleted, which makes kesl check and write every module:
#   kesl_s    kesl alone (no build), medians of five interleaved runs, and instructions
#             under callgrind where valgrind is installed
#   edit_s    the whole edit of the debug build (kesl and the objects it compiles again)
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

# Module M of UNITS units of 29 lines each (the back-end benchmark's unit); names carry
# the module number so modules share nothing but main's calls. BUMP changes the bodies.
generate_module() {
  awk -v units="$1" -v m="$2" -v bump="$3" 'BEGIN {
    for (u = 0; u < units; u++) {
      printf "struct Rec%d_%d {\n  string name;\n  int count;\n}\n", m, u
      printf "event Ev%d_%d { int n; }\n", m, u
      printf "auto Ctr%d_%d {\n  int total = 0;\n  step {\n    on Ev%d_%d { total = total + event.n; }\n    relax step;\n    total++;\n  }\n}\n", m, u, m, u
      printf "int work%d_%d(int n, string s) {\n  Rec%d_%d r;\n  r.name = s;\n  int[] values = new int[n];\n", m, u, m, u
      printf "  for (int i = 0; i < n; i++) {\n    values[i] = i * %d + r.count;\n    if (values[i] %% 3 == 0) r.count++;\n    else r.count = r.count + 2;\n  }\n", u + bump
      printf "  int k = 0;\n  while (k < values.length && k < s.length) { k++; }\n"
      printf "  string t = k > 2 ? s : \"short\";\n  Ctr%d_%d c = new Ctr%d_%d();\n  send Ev%d_%d(k) to c;\n", m, u, m, u, m, u
      printf "  return r.count + t.length + %s;\n}\n", (u > 0 ? "work" m "_" (u - 1) "(1, t)" : "0")
    }
  }'
}

now() { date +%s.%N; }
seconds_since() { echo "$(now) - $1" | bc -l; }
ratio() { echo "$1 / $2" | bc -l; }
run_kesl() { "$kesl" "$1" > "$work/kesl_output" || { cat "$work/kesl_output"; exit 1; }; }
timed_kesl() { # timed_kesl PROJECT: seconds of kesl and its build
  start=$(now)
  run_kesl "$1"
  seconds_since "$start"
}
newer_than_marker() { find tmp -name "$1" -newer "$work/marker" | wc -l; }
mark() { touch "$work/marker" && sleep 1; }

# write_project DIR MODULES UNITS: the modules, main calling each one's last function,
# and one project file per build.
write_project() {
  main="int main(string[] args) {\n  int sum = 0;\n"
  list=""
  m=0
  while [ "$m" -lt "$2" ]; do
    generate_module "$3" "$m" 0 > "m$m.kesl"
    list="$list  module = \"m$m.kesl\";\n"
    main="$main  sum = sum + work${m}_$(($3 - 1))(3, \"abc\");\n"
    m=$((m + 1))
  done
  printf "$main  println(sum);\n  return 0;\n}\n" > main.kesl
  project() {
    printf "project {\n  name = bench;\n$list  module = \"main.kesl\";\n"
    printf "  module { name = \"kesl_runtime.kesl\"; source = \"%s/kesl_runtime.kesl\"; }\n" "$runtime"
    printf "  target_c { kesl_runtime = \"%s\"; lib = \"%s\"; %s }\n}\n" "$runtime" "$library" "$1"
  }
  project "compiler = gcc;" > release.kslproj
  project 'compiler = gcc; options_add = "-fno-lto";' > O2.kslproj
  project "compiler = gcc; build = debug;" > debug.kslproj
  project 'exec = "true";' > nobuild.kslproj
}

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

  cached=""
  uncached=""
  for round in 1 2 3 4 5; do
    for mode in cached uncached; do
      generate_module "$units" 5 "$round" > m5.kesl
      [ "$mode" = uncached ] && rm -f tmp/__kesl_cache
      seconds=$(timed_kesl nobuild.kslproj)
      eval "$mode=\"\$$mode \$seconds\""
    done
  done
  median() { printf '%s\n' $1 | sort -n | sed -n 3p; }
  printf 'one-line edit, kesl alone: %.3f s with the cache, %.3f s without, ratio %.3f\n' \
    "$(median "$cached")" "$(median "$uncached")" "$(ratio "$(median "$cached")" "$(median "$uncached")")"
  if command -v valgrind > /dev/null; then
    instructions() { # instructions MODE BUMP: kesl's instruction count for that edit
      generate_module "$units" 5 "$2" > m5.kesl
      [ "$1" = uncached ] && rm -f tmp/__kesl_cache
      valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$kesl" nobuild.kslproj \
        2>&1 > /dev/null | sed -n 's/.*Collected : //p'
    }
    with=$(instructions cached 7)
    without=$(instructions uncached 8)
    printf 'one-line edit, kesl alone: %s instructions with the cache, %s without, ratio %.3f\n' \
      "$with" "$without" "$(ratio "$with" "$without")"
  fi
  run_kesl debug.kslproj
  generate_module "$units" 5 0 > m5.kesl
  run_kesl debug.kslproj
  for mode in cached uncached; do
    generate_module "$units" 5 1 > m5.kesl
    [ "$mode" = uncached ] && rm -f tmp/__kesl_cache
    seconds=$(timed_kesl debug.kslproj)
    generate_module "$units" 5 0 > m5.kesl
    run_kesl debug.kslproj
    eval "debug_$mode=\$seconds"
  done
  printf 'one-line edit, debug build: %.2f s with the cache, %.2f s without, ratio %.3f\n' \
    "$debug_cached" "$debug_uncached" "$(ratio "$debug_cached" "$debug_uncached")"

  mark
  printf 'event Added { int n; }\n' >> m1.kesl
  run_kesl nobuild.kslproj
  echo "an event added to m1.kesl: kesl rewrote $(newer_than_marker '*.c') of $((modules + 3)) C files"
  echo
  cd "$work"
done
