# Sourced by the build benchmarks: the timing helpers and the generated projects. Expects
# $runtime and $library; run_kesl also $kesl and $work.

now() { date +%s.%N; }
seconds_since() { echo "$(now) - $1" | bc -l; }
ratio() { echo "$1 / $2" | bc -l; }
run_kesl() { "$kesl" "$1" > "$work/kesl_output" || { cat "$work/kesl_output"; exit 1; }; }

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

