#!/bin/sh
# Runs one program case: run_case.sh KESL RUNTIME_DIR RUNTIME_LIBRARY MODE CASE_DIR WORK_DIR
#
# Every *.kesl file of the case folder and the runtime's language module are compiled by
# kesl with the gcc preset into a 32-bit program, which is then run; its standard output
# and exit status must equal `expected_output` and `expected_exit` (0 when absent), and
# its standard error `expected_errors` (empty when absent).
# MODE `asan` compiles the generated C and links the runtime under AddressSanitizer
# (RUNTIME_LIBRARY is then the sanitizer build), where any report fails the case.
set -u
kesl=$1
runtime_dir=$2
library=$3
mode=$4
case_dir=$5
work=$6

rm -rf "$work"
mkdir -p "$work"
cp -R "$case_dir"/. "$work"/
cd "$work" || exit 2

options=""
if [ "$mode" = asan ]; then
  options="options = \"-m32 -fshort-wchar -fno-strict-aliasing -fwrapv -O1 -g -fsanitize=address -fno-omit-frame-pointer\";"
fi
{
  echo "project {"
  echo "  name = program;"
  for source in *.kesl; do echo "  module = \"$source\";"; done
  echo "  module { name = \"kesl_runtime.kesl\"; source = \"$runtime_dir/kesl_runtime.kesl\"; }"
  echo "  target_c {"
  echo "    kesl_runtime = \"$runtime_dir\";"
  echo "    compiler = gcc;"
  echo "    $options"
  echo "    lib = \"$library\";"
  echo "  }"
  echo "}"
} > project.kslproj

if ! "$kesl" project.kslproj > compile_output 2>&1; then
  echo "kesl failed:"
  cat compile_output
  exit 1
fi

expected_status=0
[ -f expected_exit ] && expected_status=$(cat expected_exit)
[ "$expected_status" = 0 ] && leaks=1 || leaks=0
input=/dev/null
[ -f input ] && input=input
ASAN_OPTIONS="detect_leaks=$leaks:abort_on_error=0" ./out/program < "$input" > actual_output 2> actual_errors
status=$?

# Leak reports list blocks by address, and addresses differ from run to run (and under
# the sanitizer): addresses are masked and each run of block lines is sorted. Blocks the
# runtime made name a line of its own sources, masked so that edits there do not matter;
# a subscription node has no count word, and its refs field shows an address.
normalise() {
  sed -e 's/0x[0-9a-f]\{8\}/0xADDR/g' \
      -e 's/refs=-\{0,1\}[0-9]*\(\tkesl_runtime[a-z_]*\.cpp\)([0-9]*)/refs=N\1(N)/' "$1" | awk '
    /^0xADDR / { block[++n] = $0; next }
    { flush(); print }
    END { flush() }
    function flush(  i, j, t) {
      for (i = 2; i <= n; i++) for (j = i; j > 1 && block[j-1] > block[j]; j--) {
        t = block[j]; block[j] = block[j-1]; block[j-1] = t
      }
      for (i = 1; i <= n; i++) print block[i]
      n = 0
    }'
}
normalise actual_output > actual_normalised
failed=0
if ! diff -u expected_output actual_normalised; then failed=1; fi
if [ "$status" != "$expected_status" ]; then
  echo "exit status $status, expected $expected_status"
  failed=1
fi
if [ -f expected_errors ]; then
  if ! diff -u expected_errors actual_errors; then failed=1; fi
elif [ -s actual_errors ]; then
  echo "unexpected standard error output:"
  cat actual_errors
  failed=1
fi
exit $failed
