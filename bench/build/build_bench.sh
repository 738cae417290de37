#!/bin/sh
# build_bench.sh KESL RUNTIME_DIR RUNTIME_LIBRARY [LINES...]: the native build of generated
# projects (default about 50k and 200k lines over 24 modules), measured side by side in
# one run:
#   single  the former build.sh: one `gcc -O2 -g` command over every C file
#   full    kesl's Ninja build from a clean temp folder (one gcc -c per file, in parallel)
#   edit    kesl + build after one module changed
#   noop    kesl + build with nothing changed, against kesl alone (exec = true)
#   dev     full build with options_add = "-O0"
# A benchmark, not a test: the figures are printed, nothing is asserted.
set -eu
kesl=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
runtime=$(cd "$2" && pwd)
library=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
shift 3
sizes=${*:-"50000 200000"}
modules=24
work=$(mktemp -d /tmp/kesl_build_bench_XXXXXX)
trap 'rm -rf "$work"' EXIT

# Module M of UNITS units of 29 lines each (the back-end benchmark's unit); names carry
# the module number so modules share nothing but main's calls.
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
elapsed() { echo "$2 - $1" | bc -l; }
run_kesl() { "$kesl" "$1" > "$work/kesl_output" || { cat "$work/kesl_output"; exit 1; }; }

printf '%8s %8s %9s %9s %7s %9s %9s %9s %9s %9s %7s\n' lines modules single_s full_s speedup \
  edit_s edit/full noop_s kesl_s dev_s dev/full
for lines in $sizes; do
  units=$((lines / 29 / modules))
  dir="$work/p$lines"
  mkdir -p "$dir"
  cd "$dir"
  main="int main(string[] args) {\n  int sum = 0;\n"
  list=""
  m=0
  while [ "$m" -lt "$modules" ]; do
    generate_module "$units" "$m" 0 > "m$m.kesl"
    list="$list  module = \"m$m.kesl\";\n"
    main="$main  sum = sum + work${m}_$((units - 1))(3, \"abc\");\n"
    m=$((m + 1))
  done
  printf "$main  println(sum);\n  return 0;\n}\n" > main.kesl
  actual_lines=$(cat ./*.kesl | wc -l)
  project() {
    printf "project {\n  name = bench;\n$list  module = \"main.kesl\";\n"
    printf "  module { name = \"kesl_runtime.kesl\"; source = \"%s/kesl_runtime.kesl\"; }\n" "$runtime"
    printf "  target_c { kesl_runtime = \"%s\"; compiler = gcc; lib = \"%s\"; %s }\n}\n" "$runtime" "$library" "$1"
  }
  project "" > build.kslproj
  project 'options_add = "-O0";' > dev.kslproj
  project 'exec = "true"; compiler = none;' | sed 's/compiler = gcc; //; s/ compiler = none;//' > nobuild.kslproj

  # The C files once, then the former single command over them.
  run_kesl nobuild.kslproj
  files=$(for f in tmp/*.c; do printf "'%s' " "$f"; done)
  start=$(now)
  eval "gcc -m32 -fshort-wchar -fno-strict-aliasing -fwrapv -O2 -g -I'$runtime' $files -o single '$library' -lstdc++ -lm"
  single=$(elapsed "$start" "$(now)")

  rm -rf tmp out
  start=$(now); run_kesl build.kslproj; full=$(elapsed "$start" "$(now)")
  [ "$(./out/bench)" = "$(./single)" ] || { echo "programs differ"; exit 1; }

  generate_module "$units" 5 1 > m5.kesl
  start=$(now); run_kesl build.kslproj; edit=$(elapsed "$start" "$(now)")

  start=$(now); run_kesl build.kslproj; noop=$(elapsed "$start" "$(now)")
  start=$(now); run_kesl nobuild.kslproj; kesl_only=$(elapsed "$start" "$(now)")

  rm -rf tmp out
  start=$(now); run_kesl dev.kslproj; dev=$(elapsed "$start" "$(now)")

  printf '%8d %8d %9.2f %9.2f %6.1fx %9.2f %9.4f %9.3f %9.3f %9.2f %7.3f\n' "$actual_lines" "$((modules + 2))" \
    "$single" "$full" "$(echo "$single / $full" | bc -l)" "$edit" "$(echo "$edit / $full" | bc -l)" \
    "$noop" "$kesl_only" "$dev" "$(echo "$dev / $full" | bc -l)"
  cd "$work"
done
echo "cores: $(nproc); noop_s - kesl_s is the build's own cost when nothing changed"
