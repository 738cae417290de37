#!/bin/sh
# program_output.sh KESL RUNTIME_DIR RUNTIME_LIBRARY WORK_DIR
#
# A compiled program whose standard output cannot be written (a full device, a closed
# descriptor, a full file system, a file size limit, a pipe without reader while SIGPIPE
# is ignored) ends with status 134 and the assertion report, naming the cause, on standard
# error. Ended by SIGTERM, SIGINT or SIGHUP while its output goes to a file or a pipe, it
# still ends by that signal, and what it printed before is there. read_line keeps the
# units after a NUL byte.
set -u
kesl=$1
runtime_dir=$2
runtime_library=$3
work=$4
. "$(dirname "$0")/fixture.sh"
rm -rf "$work"
mkdir -p "$work"

# build_program NAME MAIN_TEXT: builds WORK/NAME/out/prog from a project whose main
# module is MAIN_TEXT.
build_program() {
  make_project "$work/$1" 'build = debug;'
  printf '%s\n' "$2" > "$work/$1/main.kesl"
  (cd "$work/$1" && "$kesl" p.kslproj > kesl_output 2>&1) || fail "$1: $(cat "$work/$1/kesl_output")"
}
build_program small 'int main(string[] args) { println(41); return 0; }'
small="$work/small/out/prog"
# About 590 KB: more than the small file system and the file size limit hold.
build_program many 'int main(string[] args) { for (int i = 0; i < 100000; i++) println(i); return 0; }'
many="$work/many/out/prog"
build_program waiting 'int main(string[] args) { println("before"); string line = read_line(); println(line); return 0; }'
waiting="$work/waiting/out/prog"

# expect_report LABEL STATUS ERRORS_FILE CAUSE
expect_report() {
  [ "$2" = 134 ] || fail "$1: exit status $2 (expected 134), standard error: $(cat "$3")"
  expected=$(printf '\nAssertion failed!\nInfo: Standard output could not be written: %s\nFile: unknown\nLine: unknown' "$4")
  [ "$(cat "$3")" = "$expected" ] || fail "$1: standard error: $(cat "$3")"
}

"$small" > /dev/full 2> "$work/full.err"
expect_report "/dev/full" $? "$work/full.err" "No space left on device"
"$small" >&- 2> "$work/closed.err"
expect_report "closed descriptor" $? "$work/closed.err" "Bad file descriptor"
(ulimit -f 100 && "$many" > "$work/limited.out" 2> "$work/limited.err")
expect_report "ulimit -f" $? "$work/limited.err" "File too large"
(trap '' PIPE && { "$many" 2> "$work/pipe.err"; echo $? > "$work/pipe.status"; } | true)
expect_report "pipe without reader" "$(cat "$work/pipe.status")" "$work/pipe.err" "Broken pipe"
# A 200 KB tmpfs, mounted in a mount namespace of this test's own (as root or through
# an unprivileged user namespace).
mkdir "$work/small_fs"
if unshare -rm sh -c 'mount -t tmpfs -o size=200k none "$1"' sh "$work/small_fs" 2> /dev/null; then
  unshare -rm sh -c 'mount -t tmpfs -o size=200k none "$1" && "$2" > "$1/out" 2> "$3"; echo $? > "$4"' \
    sh "$work/small_fs" "$many" "$work/tmpfs.err" "$work/tmpfs.status"
  expect_report "full tmpfs" "$(cat "$work/tmpfs.status")" "$work/tmpfs.err" "No space left on device"
else
  echo "note: no mount namespace here, the tmpfs case is skipped"
fi
# Nothing wrong: nothing on standard error, status 0.
"$many" > "$work/all.out" 2> "$work/all.err" || fail "full output: status $?"
[ -s "$work/all.err" ] && fail "full output: standard error: $(cat "$work/all.err")"
[ "$(tail -n 1 "$work/all.out")" = 99999 ] || fail "full output: last line $(tail -n 1 "$work/all.out")"

# wait_for_read PID: until the process blocks reading its standard input (read is
# system call 3 of the 32-bit table), so that its first line has been printed.
wait_for_read() {
  tries=0
  until [ "$(cut -d ' ' -f 1-2 "/proc/$1/syscall" 2> /dev/null)" = "3 0x0" ]; do
    tries=$((tries + 1))
    [ $tries -lt 3000 ] || fail "process $1 never read its input"
    sleep 0.01
  done
}

# The signal's number: the status of a process it ended is 128 + the number.
for pair in TERM:15 INT:2 HUP:1; do
  signal=${pair%:*}
  number=${pair#*:}
  for destination in file pipe; do
    label="SIG$signal, output to a $destination"
    rm -f "$work/in" "$work/outpipe" "$work/signal.out"
    mkfifo "$work/in"
    exec 3<> "$work/in"  # a writer that never writes: read_line waits
    if [ $destination = pipe ]; then
      mkfifo "$work/outpipe"
      cat "$work/outpipe" > "$work/signal.out" &
      reader=$!
      # A shell without job control starts background commands with SIGINT ignored.
      env --default-signal="$signal" "$waiting" < "$work/in" > "$work/outpipe" &
    else
      env --default-signal="$signal" "$waiting" < "$work/in" > "$work/signal.out" &
    fi
    pid=$!
    wait_for_read $pid
    kill -s "$signal" $pid
    wait $pid
    status=$?
    exec 3>&-
    [ $destination = pipe ] && wait $reader
    [ "$status" = $((128 + number)) ] || fail "$label: exit status $status"
    [ "$(cat "$work/signal.out")" = before ] || fail "$label: printed '$(cat "$work/signal.out")'"
  done
done

# read_line keeps a line's units after a NUL byte: the line is "a", NUL, "b".
build_program nul_line 'int main(string[] args) { string line = read_line(); println(line.length); println(line); return 0; }'
nul_line="$work/nul_line/out/prog"
printf 'a\000b\nnext\n' | "$nul_line" > "$work/nul.out" || fail "read_line: status $?"
printf '3\na\000b\n' | cmp -s - "$work/nul.out" || fail "read_line: printed $(od -c "$work/nul.out")"
echo "program output: all steps passed"
