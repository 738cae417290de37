#!/bin/sh
# bench.sh [BUILD_DIR]: the game's frame (update and render of 100 discs) in
# the headless stand-in against the same physics written by hand in C.
# Both run the same world: 100 discs of radius 19 on a grid, gravity off (the
# middle button held), 10 ms frames. Prints both times and their ratio.
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd) # the game runs from its own folder
game=$build/bin/KeslGameHeadless
frames=3000
work=$(mktemp -d)
gcc -m32 -O2 -o "$work/by_hand" "$here/physics_by_hand.c" -lm

# The random values that lay out the grid: x, y, radius, red, green, blue per disc.
awk 'BEGIN { printf "random"; for (k = 0; k < 100; k++) printf " %.9f %.9f 0 0 0.466666667 0.571428571", (25 + 42 * (k % 24)) / 1024, (300 + 42 * int(k / 24)) / 768; print "" }' > "$work/layout"
script() { # script FRAMES
    cat "$work/layout"
    printf 'mouse down middle 1 1\nquiet\ntick 10 %s\nclose\n' "$1"
}
script 0 > "$work/none"
script "$frames" > "$work/many"
seconds() { # seconds SCRIPT: wall time of one headless run, best of three
    best=
    for _ in 1 2 3; do
        s=$(date +%s%N)
        (cd "$here/../../game" && "$game" < "$1" > /dev/null)
        e=$(date +%s%N)
        t=$((e - s))
        [ -z "$best" ] || [ "$t" -lt "$best" ] && best=$t
    done
    echo "$best"
}
startup=$(seconds "$work/none")
total=$(seconds "$work/many")
game_us=$(awk -v a="$total" -v b="$startup" -v n="$frames" 'BEGIN { printf "%.3f", (a - b) / 1000 / n }')
hand_us=$("$work/by_hand" "$frames")
echo "frame, kesl game on the headless stand-in: $game_us us"
echo "frame, the same physics by hand in C:      $hand_us us"
awk -v g="$game_us" -v h="$hand_us" 'BEGIN { printf "ratio (game / by hand): %.2f\n", g / h }'
rm -rf "$work"
