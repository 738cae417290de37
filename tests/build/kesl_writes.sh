#!/bin/sh
# kesl_writes.sh KESL RUNTIME_DIR RUNTIME_LIBRARY WORK_DIR
#
# kesl on a full file system, under a file size limit and with its standard output on a
# full device: a failed write is reported (the report line on standard output as
# before, and on standard error the path and the cause), kesl ends with status 1 instead
# of a signal, no C file is left torn (each holds its complete former text or is absent,
# and no half-written file stays behind), and the next run with room builds the program.
set -u
kesl=$1
runtime_dir=$2
runtime_library=$3
work=$4
. "$(dirname "$0")/fixture.sh"
rm -rf "$work"
mkdir -p "$work"

# Large enough that its C file (tens of KB) is over the limits below.
big_module() {
  {
    echo 'int twice(int n) {'
    echo '  int total = 0;'
    i=0
    while [ $i -lt 1500 ]; do
      echo "  total = total + n * $i;"
      i=$((i + 1))
    done
    echo '  return n * 2;'
    echo '}'
  } > "$1/a.kesl"
}

# expect_failed_write LABEL STATUS OUTPUT ERRORS CAUSE
expect_failed_write() {
  [ "$2" = 1 ] || fail "$1: kesl exit status $2; output: $(cat "$3") $(cat "$4")"
  # The report line names the module whose C file failed, not the last one compiled.
  grep -qx "a.kesl: unable to open file for writing" "$3" || fail "$1: no report line for a.kesl: $(cat "$3")"
  grep -q "^kesl: cannot write '[^']*a.kesl.c': $5\$" "$4" || fail "$1: standard error: $(cat "$4")"
}

# expect_no_torn_file DIR: a.kesl.c is absent or holds its text of the good build before.
expect_no_torn_file() {
  if [ -e "$1/tmp/a.kesl.c" ]; then
    cmp -s "$1/tmp/a.kesl.c" "$work/a.kesl.c.good" || fail "torn C file $1/tmp/a.kesl.c"
  fi
  leftovers=$(find "$1/tmp" -name '*.kesl-new')
  [ -z "$leftovers" ] || fail "half-written files left: $leftovers"
}

# Under `ulimit -f`: kesl gets EFBIG instead of dying of SIGXFSZ.
project="$work/limited"
make_project "$project" 'build = debug;'
(cd "$project" && "$kesl" p.kslproj > kesl_output 2>&1) || fail "first build: $(cat "$project/kesl_output")"
cp "$project/tmp/a.kesl.c" "$work/a.kesl.c.good"
big_module "$project"
(cd "$project" && ulimit -f 8 && "$kesl" p.kslproj > kesl_output 2> kesl_errors)
expect_failed_write "ulimit -f" $? "$project/kesl_output" "$project/kesl_errors" "File too large"
expect_no_torn_file "$project"
(cd "$project" && "$kesl" p.kslproj > kesl_output 2>&1) || fail "build with room: $(cat "$project/kesl_output")"
expect_program "$project" ./out/prog

# A full tmpfs as the temp folder, mounted in a mount namespace of this test's own.
project="$work/full"
make_project "$project" 'build = debug;'
mkdir -p "$project/tmp"
if unshare -rm sh -c 'mount -t tmpfs -o size=16k none "$1"' sh "$project/tmp" 2> /dev/null; then
  big_module "$project"
  unshare -rm sh -c 'cd "$1" && mount -t tmpfs -o size=16k none tmp && "$2" p.kslproj > kesl_output 2> kesl_errors; echo $? > status' \
    sh "$project" "$kesl"
  expect_failed_write "full tmpfs" "$(cat "$project/status")" "$project/kesl_output" "$project/kesl_errors" "No space left on device"
  (cd "$project" && "$kesl" p.kslproj > kesl_output 2>&1) || fail "build with room: $(cat "$project/kesl_output")"
  expect_program "$project" ./out/prog
else
  echo "note: no mount namespace here, the tmpfs case is skipped"
fi

# A link planted where kesl writes a file's new text (PATH.kesl-new, in a temp folder others
# may write to) is not followed: the file it points to keeps its bytes, the build gets its
# files, and the link is gone.
project="$work/planted"
make_project "$project" 'build = debug;'
(cd "$project" && "$kesl" p.kslproj > kesl_output 2>&1) || fail "planted links, first build: $(cat "$project/kesl_output")"
echo precious > "$work/victim"
for file in a.kesl.c build.ninja; do ln -s "$work/victim" "$project/tmp/$file.kesl-new"; done
printf 'int twice(int n) { return n + n; }\n' > "$project/a.kesl"
sed -i 's/build = debug;/build = debug; options_add = "-DX";/' "$project/p.kslproj"
(cd "$project" && "$kesl" p.kslproj > kesl_output 2>&1) || fail "planted links: $(cat "$project/kesl_output")"
[ "$(cat "$work/victim")" = precious ] || fail "planted links: kesl wrote through a link: $(head -c 80 "$work/victim")"
for file in a.kesl.c build.ninja; do
  [ -L "$project/tmp/$file" ] && fail "planted links: tmp/$file is the planted link"
  [ -e "$project/tmp/$file.kesl-new" ] || [ -L "$project/tmp/$file.kesl-new" ] && fail "planted links: tmp/$file.kesl-new is left"
done
grep -q 'n + n' "$project/tmp/a.kesl.c" || fail "planted links: tmp/a.kesl.c does not hold the new text"
expect_program "$project" ./out/prog

# kesl's own report on a full device: the cause on standard error, status 1.
project="$work/report"
make_project "$project" 'build = debug;'
(cd "$project" && "$kesl" p.kslproj > /dev/full 2> kesl_errors)
status=$?
[ "$status" = 1 ] || fail "report to /dev/full: exit status $status"
[ "$(cat "$project/kesl_errors")" = "kesl: cannot write the report to standard output: No space left on device" ] ||
  fail "report to /dev/full: standard error: $(cat "$project/kesl_errors")"
echo "kesl writes: all steps passed"
