#!/bin/sh
# Runs one golden case: run_case.sh KESL CASE_DIR WORK_DIR
#
# The case folder is copied to WORK_DIR (the compiler writes its temporary and output
# directories next to the project), kesl runs there with the arguments of the case's `args`
# file (one per line) or with project.kslproj, and its standard output and exit status are
# compared with `expected_output` and `expected_exit`.
set -u
kesl=$1
case_dir=$2
work=$3

rm -rf "$work"
mkdir -p "$work"
cp -R "$case_dir"/. "$work"/
cd "$work" || exit 2

if [ -f args ]; then
  set --
  while IFS= read -r argument || [ -n "$argument" ]; do
    set -- "$@" "$argument"
  done < args
else
  set -- project.kslproj
fi

"$kesl" "$@" > actual_output 2> actual_errors
status=$?

failed=0
if ! diff -u expected_output actual_output; then
  failed=1
fi
expected_status=$(cat expected_exit)
if [ "$status" != "$expected_status" ]; then
  echo "exit status $status, expected $expected_status"
  failed=1
fi
if [ -s actual_errors ]; then
  echo "unexpected standard error output:"
  cat actual_errors
  failed=1
fi
exit $failed
