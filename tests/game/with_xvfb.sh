#!/bin/sh
# with_xvfb.sh CMD [ARG...]: runs CMD on a private Xvfb display and stops the
# server afterwards; exits with CMD's status. Xvfb picks a free display
# itself (-displayfd), so tests may run in parallel.
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" 2>/dev/null &
xvfb=$!
display=$(timeout 20 head -n 1 "$fifo")
rm -f "$fifo"
if [ -z "$display" ]; then
    echo "with_xvfb: Xvfb did not start" >&2
    kill "$xvfb" 2>/dev/null
    exit 1
fi
DISPLAY=":$display" "$@"
status=$?
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
exit $status
