#!/bin/sh
# web_bench.sh [BUILD_DIR]: the game's frame (update and render of 100 discs) on the
# headless stand-in, built natively (gcc preset) and for the web (emcc preset, run under
# node), side by side in one run. The world is bench.sh's: 100 discs of radius 19 on a
# grid, gravity off, 10 ms frames. Each side's start-up (a run of no frames) is
# subtracted; best of three. Prints both times and their ratio.
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd) # the game runs from its own folder
native=$build/bin/KeslGameHeadless
web=$build/bin/web/KeslGameHeadless.js
frames=3000
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

awk 'BEGIN { printf "random"; for (k = 0; k < 100; k++) printf " %.9f %.9f 0 0 0.466666667 0.571428571", (25 + 42 * (k % 24)) / 1024, (300 + 42 * int(k / 24)) / 768; print "" }' > "$work/layout"
script() { # script FRAMES
    cat "$work/layout"
    printf 'mouse down middle 1 1\nquiet\ntick 10 %s\nclose\n' "$1"
}
script 0 > "$work/none"
script "$frames" > "$work/many"
nanoseconds() { # nanoseconds SCRIPT COMMAND...: wall time of one run, best of three
    input=$1; shift
    best=
    for _ in 1 2 3; do
        s=$(date +%s%N)
        (cd "$here/../../game" && "$@" < "$input" > /dev/null)
        e=$(date +%s%N)
        t=$((e - s))
        [ -z "$best" ] || [ "$t" -lt "$best" ] && best=$t
    done
    echo "$best"
}
frame_us() { # frame_us COMMAND...: microseconds per frame, start-up subtracted
    startup=$(nanoseconds "$work/none" "$@")
    total=$(nanoseconds "$work/many" "$@")
    awk -v a="$total" -v b="$startup" -v n="$frames" 'BEGIN { printf "%.3f", (a - b) / 1000 / n }'
}
native_us=$(frame_us "$native")
web_us=$(frame_us node "$web")
echo "frame, headless game built natively (gcc -m32):  $native_us us"
echo "frame, headless game built for the web (node):   $web_us us"
awk -v w="$web_us" -v n="$native_us" 'BEGIN { printf "ratio (web / native): %.2f\n", w / n }'
