#!/bin/sh
# run_demo.sh KESL SOURCE_DIR LIBRARY_DIR WORK_DIR: compiles demo/demo.kslproj with kesl
# from the demo folder, as the README does, and runs the program. kesl must print the two
# module names, the hyphen line and "2 success, 0 errors"; the program exactly
# " 1:l 2:l 1:o 2:o 1:  2: " with no line feed and no leak report, exit status 0.
set -u
kesl=$1
source=$2
libraries=$3
work=$4

rm -rf "$work"
mkdir -p "$work/build"
cp -R "$source/demo" "$work/demo"
rm -rf "$work/demo/tmp" "$work/demo/out"
ln -s "$source/kesl_runtime" "$work/kesl_runtime"
ln -s "$libraries" "$work/build/lib"
cd "$work/demo" || exit 2

failed=0
"$kesl" demo.kslproj > compile_output 2>&1
status=$?
printf 'demo1.kesl\nkesl_runtime.kesl\n--------------------------\n2 success, 0 errors\n' > expected_compile
if ! diff -u expected_compile compile_output || [ $status != 0 ]; then
  echo "kesl exit status $status"
  failed=1
fi
./out/demo > actual_output
status=$?
printf ' 1:l 2:l 1:o 2:o 1:  2: ' > expected_output
if ! cmp -s expected_output actual_output; then
  echo "program printed:"; od -c actual_output | head
  failed=1
fi
if [ $status != 0 ]; then
  echo "program exit status $status"
  failed=1
fi
exit $failed
