#!/bin/sh
# run_example.sh KESL SOURCE_DIR LIBRARY_DIR EXAMPLE WORK_DIR: builds examples/EXAMPLE as
# its README says (from the example's folder, in a copy laid out beside kesl_runtime/ and
# build/lib/ as in a clone, so the project file's own relative paths are used), runs it with
# `input` on standard input when the folder has one, and compares its standard output with
# `expected_output`. The program must exit 0 and write nothing to standard error.
set -u
kesl=$1
source=$2
libraries=$3
example=$4
work=$5

rm -rf "$work"
mkdir -p "$work/examples" "$work/build"
cp -R "$source/examples/$example" "$work/examples/$example"
rm -rf "$work/examples/$example/tmp" "$work/examples/$example/out"
ln -s "$source/kesl_runtime" "$work/kesl_runtime"
ln -s "$libraries" "$work/build/lib"
cd "$work/examples/$example" || exit 2

if ! "$kesl" "$example.kslproj" > compile_output 2>&1; then
  echo "kesl failed:"
  cat compile_output
  exit 1
fi
input=/dev/null
[ -f input ] && input=input
"./out/$example" < "$input" > actual_output 2> actual_errors
status=$?
failed=0
if ! diff -u expected_output actual_output; then failed=1; fi
if [ $status != 0 ]; then
  echo "exit status $status"
  failed=1
fi
if [ -s actual_errors ]; then
  echo "unexpected standard error output:"
  cat actual_errors
  failed=1
fi
exit $failed
