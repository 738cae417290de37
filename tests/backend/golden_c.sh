#!/bin/sh
# golden_c.sh KESL RUNTIME_DIR CASE_DIR WORK_DIR: compiles the case's main.kesl with kesl
# and compares each generated file with its expected_<file> beside the source, line for
# line; the generated files must also pass gcc -m32's checks, so no golden freezes C that
# gcc rejects.
set -u
kesl=$1
runtime=$2
case_dir=$3
work=$4
rm -rf "$work"
mkdir -p "$work"
cp "$case_dir"/main.kesl "$work"/
cd "$work" || exit 2
printf 'project { name = golden; module = "main.kesl"; target_c { kesl_runtime = "%s"; exec = "true"; } }\n' \
  "$runtime" > project.kslproj
if ! "$kesl" project.kslproj > compile_output 2>&1; then cat compile_output; exit 1; fi
failed=0
for expected in "$case_dir"/expected_*; do
  file=$(basename "$expected" | sed 's/^expected_//')
  diff -u "$expected" "tmp/$file" || failed=1
done
for source in tmp/*.c; do
  gcc -m32 -fshort-wchar -fsyntax-only -Werror=implicit-function-declaration -I "$runtime" "$source" ||
    failed=1
done
exit $failed
