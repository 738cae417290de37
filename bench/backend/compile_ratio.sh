#!/bin/sh
# compile_ratio.sh KESL RUNTIME_DIR [SIZES...]: kesl's own time (every stage, writing the
# C files, no C compiler) on generated projects of growing size, against the time of
# gcc -m32 -O0 on the C it wrote. Prints lines per second and the ratio kesl / gcc.
# A benchmark, not a test: the figures are printed, nothing is asserted.
set -eu
# Absolute paths: each project is compiled from its own directory.
kesl=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
runtime=$(cd "$2" && pwd)
shift 2
sizes=${*:-"1000 10000 50000 200000"}
work=$(mktemp -d /tmp/kesl_bench_XXXXXX)
trap 'rm -rf "$work"' EXIT

# One unit of 29 lines: a struct with a string, an auto with steps and a relax,
# an event, and a function with loops, strings, arrays, calls and conditionals.
generate() {
  awk -v units="$1" 'BEGIN {
    for (u = 0; u < units; u++) {
      printf "struct Rec%d {\n  string name;\n  int count;\n}\n", u
      printf "event Ev%d { int n; }\n", u
      printf "auto Ctr%d {\n  int total = 0;\n  step {\n    on Ev%d { total = total + event.n; }\n    relax step;\n    total++;\n  }\n}\n", u, u
      printf "int work%d(int n, string s) {\n  Rec%d r;\n  r.name = s;\n  int[] values = new int[n];\n", u, u
      printf "  for (int i = 0; i < n; i++) {\n    values[i] = i * %d + r.count;\n    if (values[i] %% 3 == 0) r.count++;\n    else r.count = r.count + 2;\n  }\n", u
      printf "  int k = 0;\n  while (k < values.length && k < s.length) { k++; }\n"
      printf "  string t = k > 2 ? s : \"short\";\n  Ctr%d c = new Ctr%d();\n  send Ev%d(k) to c;\n", u, u, u
      printf "  return r.count + t.length + %s;\n}\n", (u > 0 ? "work" (u - 1) "(1, t)" : "0")
    }
    printf "int main(string[] args) { println(work%d(3, \"abc\")); return 0; }\n", units - 1
  }'
}

printf '%10s %12s %10s %10s %14s %8s\n' lines units kesl_s gcc_s kesl_lines/s ratio
for lines in $sizes; do
  units=$((lines / 29))
  [ "$units" -lt 1 ] && units=1
  dir="$work/p$lines"
  mkdir -p "$dir"
  generate "$units" > "$dir/main.kesl"
  actual_lines=$(wc -l < "$dir/main.kesl")
  cat > "$dir/project.kslproj" <<PROJECT
project {
  name = bench;
  module = "main.kesl";
  module { name = "kesl_runtime.kesl"; source = "$runtime/kesl_runtime.kesl"; }
  target_c { kesl_runtime = "$runtime"; exec = "true"; }
}
PROJECT
  cd "$dir"
  start=$(date +%s.%N)
  "$kesl" project.kslproj > kesl_output
  end=$(date +%s.%N)
  if ! tail -1 kesl_output | grep -q " 0 errors"; then tail -5 kesl_output; exit 1; fi
  kesl_time=$(echo "$end - $start" | bc -l)
  start=$(date +%s.%N)
  for f in tmp/*.c; do gcc -m32 -fshort-wchar -fno-strict-aliasing -O0 -w -I"$runtime" -c "$f" -o "$f.o"; done
  end=$(date +%s.%N)
  gcc_time=$(echo "$end - $start" | bc -l)
  printf '%10d %12d %10.3f %10.3f %14.0f %8.4f\n' "$actual_lines" "$units" "$kesl_time" "$gcc_time" \
    "$(echo "$actual_lines / $kesl_time" | bc -l)" "$(echo "$kesl_time / $gcc_time" | bc -l)"
  cd - > /dev/null
done
