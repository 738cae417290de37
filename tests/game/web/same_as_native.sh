#!/bin/sh
# same_as_native.sh NATIVE WEB_JS: the headless game built natively and for the web (run
# under node) replays one script (frames, a drag, a resize) and must write the same video
# calls byte for byte: one program, one behaviour. Its first line is long (the layout of
# 100 discs), as standard input must reach the program whole whatever its reads. Run from
# the game folder.
native=$1 web=$2
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
awk 'BEGIN { printf "random"; for (k = 0; k < 100; k++) printf " %.9f %.9f 0.5 0.25 0.75 0.1", (25 + 42 * (k % 24)) / 1024, (300 + 42 * int(k / 24)) / 768; print "" }' > "$work/script"
cat >> "$work/script" <<'SCRIPT'
tick 16 200
mouse down left 400 300
mouse move left 600 500
tick 16 40
mouse up left 600 500
mouse down right 50 50
tick 16 60
mouse up right 50 50
mouse down middle 400 300
tick 16 40
mouse up middle 400 300
resize 640 480
tick 16 60
close
SCRIPT
"$native" < "$work/script" > "$work/native.out" 2> "$work/native.err"; native_status=$?
node "$web" < "$work/script" > "$work/web.out" 2> "$work/web.err"; web_status=$?
echo "native: status $native_status, $(wc -l < "$work/native.out") lines; web: status $web_status, $(wc -l < "$work/web.out") lines"
if [ "$native_status" != 0 ] || [ "$web_status" != "$native_status" ]; then
  echo "FAILED: exit statuses $native_status (native) and $web_status (web)"; cat "$work/native.err" "$work/web.err"; exit 1
fi
if ! cmp -s "$work/native.out" "$work/web.out"; then
  echo "FAILED: the video calls differ:"; diff "$work/native.out" "$work/web.out" | head -20; exit 1
fi
echo "1 passed, 0 failed"
