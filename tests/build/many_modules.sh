#!/bin/sh
# many_modules.sh KESL RUNTIME_DIR RUNTIME_LIBRARY WORK_DIR [MODULES] [COMPILER]
#
# A project of MODULES (20,000) tiny modules with long names builds and runs: the link
# takes its objects through a response file, so its command stays short however many
# objects there are (Linux limits one argument of `sh -c` to 128 KiB, which 7,700 object
# paths fill). Built with COMPILER (tcc, whose compiles are quickest; gcc works alike).
set -u
kesl=$1
runtime_dir=$2
runtime_library=$3
work=$4
modules=${5:-20000}
compiler=${6:-tcc}
. "$(dirname "$0")/fixture.sh"
rm -rf "$work"
mkdir -p "$work"

project="$work/p"
make_project "$project" "compiler = $compiler;"
sed -i "s/compiler = gcc;//" "$project/p.kslproj"
mkdir "$project/modules"
# One module per file; the project lists each by its long name.
awk -v n="$modules" -v dir="$project/modules" 'BEGIN {
  for (k = 0; k < n; k++) {
    file = sprintf("%s/a_module_with_a_rather_long_name_%05d.kesl", dir, k)
    printf "int step_%d(int n) { return n + 1; }\n", k > file
    close(file)
  }
}'
awk -v n="$modules" 'BEGIN {
  for (k = 0; k < n; k++) printf "  module = \"modules/a_module_with_a_rather_long_name_%05d.kesl\";\n", k
}' > "$work/module_lines"
sed -i "/module = \"main.kesl\";/r $work/module_lines" "$project/p.kslproj"
last=$((modules - 1))
printf 'int main(string[] args) { println(plus(twice(step_0(step_%d(18))))); return 0; }\n' "$last" > "$project/main.kesl"
(cd "$project" && "$kesl" p.kslproj > kesl_output 2>&1) || fail "$modules modules: $(tail -n 20 "$project/kesl_output")"
tail -n 1 "$project/kesl_output" | grep -q "^$((modules + 4)) success, 0 errors\$" || fail "report: $(tail -n 1 "$project/kesl_output")"
expect_program "$project" ./out/prog
echo "many modules: $modules modules built and ran"
