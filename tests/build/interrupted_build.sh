#!/bin/sh
# interrupted_build.sh KESL RUNTIME_DIR RUNTIME_LIBRARY WORK_DIR
#
# kesl ended by SIGTERM, SIGINT, SIGHUP or SIGQUIT while its native build runs (an editor
# cancelling its build on save, Ctrl-C, a closed terminal, Ctrl-\) stops the build first:
# when kesl has ended by that signal, no compile of that build is still running beside the
# next run, and the next run builds the program.
set -u
ulimit -c 0  # SIGQUIT would leave a core file
kesl=$1
runtime_dir=$2
runtime_library=$3
work=$4
. "$(dirname "$0")/fixture.sh"
rm -rf "$work"
mkdir -p "$work"

# Every compile notes its process id, then waits before compiling, so that the build is
# surely running when the signal comes.
cat > "$work/slow_launcher.sh" << 'EOF'
echo $$ >> "$LAUNCHED"
sleep 5
exec "$@"
EOF

project="$work/p"
make_project "$project" 'build = debug;' "compiler_launcher = \"sh '$work/slow_launcher.sh'\";"
export LAUNCHED="$work/launched"

for pair in TERM:15 INT:2 HUP:1 QUIT:3; do
  signal=${pair%:*}
  number=${pair#*:}
  rm -rf "$project/tmp" "$project/out" "$LAUNCHED"
  # A shell without job control starts background commands with SIGINT ignored.
  (cd "$project" && exec env --default-signal="$signal" "$kesl" p.kslproj > kesl_output 2>&1) &
  pid=$!
  tries=0
  until [ -s "$LAUNCHED" ]; do
    tries=$((tries + 1))
    [ $tries -lt 3000 ] || fail "SIG$signal: no compile started: $(cat "$project/kesl_output")"
    sleep 0.01
  done
  kill -s "$signal" $pid
  wait $pid
  status=$?
  [ "$status" = $((128 + number)) ] ||
    fail "SIG$signal: kesl exit status $status (expected $((128 + number))): $(cat "$project/kesl_output")"
  running=
  for compile in $(cat "$LAUNCHED"); do
    kill -0 "$compile" 2> /dev/null && running="$running $compile"
  done
  if [ -n "$running" ]; then
    kill $running
    fail "SIG$signal: compiles$running still run after kesl ended"
  fi
  [ -e "$project/out/prog" ] && fail "SIG$signal: the interrupted build linked the program"
done

# The next run, uninterrupted, builds the program.
sed -i '/compiler_launcher/d' "$project/p.kslproj"
(cd "$project" && "$kesl" p.kslproj > kesl_output 2>&1) || fail "build after the interruptions: $(cat "$project/kesl_output")"
expect_program "$project" ./out/prog
rm -rf "$work"
echo "interrupted build: all steps passed"
