#!/bin/sh
# expect_fatal.sh TEXT CMD [ARG...]: CMD must end with status 1 after printing
# "Error: " TEXT on standard error (the text of its message box). Where SDL
# can show the box on this display it is dismissed with Return, as a player
# would; SDL builds without a message-box backend only print the text.
text=$1
shift
err=$(mktemp)
"$@" 2>"$err" >/dev/null &
pid=$!
( sleep 20; kill "$pid" 2>/dev/null ) >/dev/null 2>&1 &
watchdog=$!
while kill -0 "$pid" 2>/dev/null; do
    box=$(xdotool search --name '^Error$' 2>/dev/null | head -n 1)
    if [ -n "$box" ]; then
        xdotool windowfocus --sync "$box" key Return 2>/dev/null || xdotool key Return 2>/dev/null
    fi
    sleep 0.2
done
wait "$pid"
status=$?
kill "$watchdog" 2>/dev/null
fail=0
[ "$status" = 1 ] || { echo "exit status $status, expected 1"; fail=1; }
grep -qxF "Error: $text" "$err" || { echo "standard error lacks the line: Error: $text"; cat "$err"; fail=1; }
rm -f "$err"
[ $fail = 0 ] && echo "1 passed, 0 failed"
exit $fail
