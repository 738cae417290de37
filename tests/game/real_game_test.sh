#!/bin/sh
# real_game_test.sh GAME X_CLOSE IMAGE_STATS [SHOTS_DIR]: plays the real
# KeslGame on the current (Xvfb) display from the game folder: screenshots a
# few seconds apart, a left drag and a held right button with xdotool, then
# closes the window and checks the exit status and that no leak report was
# printed. Prints "N passed, N failed".
game=$1 x_close=$2 stats=$3
shots=${4:-$(mktemp -d)}
passed=0 failed=0
check() { # check DESCRIPTION CONDITION...
    what=$1; shift
    if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $what"; fi
}
shoot() { # shoot NAME: a screenshot of the window as PNG and as PPM
    /usr/bin/import -window "$wid" "$shots/$1.png" && /usr/bin/convert "$shots/$1.png" "$shots/$1.ppm"
}
stat() { # stat NAME KEY [X Y W H]
    name=$1 key=$2; shift 2
    "$stats" "$shots/$name.ppm" "$@" | awk -v k="$key" '$1 == k { print int($2) }'
}

"$game" >"$shots/stdout.txt" 2>"$shots/stderr.txt" &
pid=$!
( sleep 240; kill "$pid" 2>/dev/null ) >/dev/null 2>&1 &
watchdog=$!
wid=$(timeout 20 xdotool search --sync --name '^KeslGame v1.0$' 2>/dev/null | head -n 1)
check "the window titled 'KeslGame v1.0' appears" [ -n "$wid" ]
if [ -z "$wid" ]; then kill "$pid"; echo "$passed passed, $failed failed"; exit 1; fi
size=$(xdotool getwindowgeometry "$wid" | awk '/Geometry/ { print $2 }')
check "the window is 800 x 600 (got $size)" [ "$size" = 800x600 ]

sleep 3; shoot first
sleep 2; shoot second
check "discs cover part of the window" [ "$(stat first pixels)" -gt 20000 ]
check "the discs show several colours ($(stat first hues) hues)" [ "$(stat first hues)" -ge 4 ]
changed=$(/usr/bin/compare -metric AE "$shots/first.png" "$shots/second.png" null: 2>&1 | awk '{ print int($1) }')
check "the picture changes between screenshots ($changed pixels)" [ "$changed" -gt 1000 ]

# Left drag of the disc nearest the top right corner into that corner, away
# from the crowd. A grab can miss as it would for a player: the disc moves on
# between the screenshot and the frame that handles the press, and a held
# disc that touches one of nearly its colour is merged into it. So up to five
# attempts; one must hold. The 30 x 30 pixel square around the pointer must
# be covered by the held disc (the smallest disc is about 30 pixels wide), and
# left once it is let go.
#
# On a loaded machine the game draws fewer frames and its clock, which counts
# at most 100 ms a frame, runs behind the wall clock: each check of motion
# takes screenshots until it holds or its time is up, rather than one after a
# fixed sleep.
until_seen() { # until_seen SECONDS CHECK...: runs CHECK until it succeeds or SECONDS pass
    deadline=$(($(date +%s) + $1)); shift
    until "$@"; do
        [ "$(date +%s)" -ge "$deadline" ] && return 1
        sleep 0.3
    done
}
disc_held() { shoot dragged && held=$(stat dragged pixels 725 35 30 30) && [ "$held" -gt 800 ]; }
disc_left() { shoot released && left=$(stat released pixels 725 35 30 30) && [ "$left" -lt 300 ]; }
held=0 left=900 attempt=0
while [ $attempt -lt 5 ]; do
    attempt=$((attempt + 1))
    shoot aim
    inside=$("$stats" "$shots/aim.ppm" 0 -600 1600 1200 | awk '$1 == "inside" { print $2, $3 }')
    [ "$inside" = "-1 -1" ] && { sleep 1; continue; }
    xdotool mousemove --window "$wid" $inside mousedown 1
    sleep 0.5
    xdotool mousemove --window "$wid" 740 50
    until_seen 15 disc_held && break
    xdotool mouseup 1
    sleep 1
done
check "a dragged disc follows the pointer ($held of 900 pixels covered, attempt $attempt)" [ "$held" -gt 800 ]
xdotool mouseup 1
until_seen 15 disc_left
check "a released disc is thrown away from the pointer ($left pixels left)" [ "$left" -lt 300 ]

# Holding the right button at the bottom left moves gravity (and time) there.
x0=$(stat released mean_x) y0=$(stat released mean_y)
discs_moved() { shoot right && x1=$(stat right mean_x) y1=$(stat right mean_y) && [ "$x1" -lt $((x0 - 40)) -a "$y1" -lt $((y0 - 40)) ]; }
xdotool mousemove --window "$wid" 40 560 mousedown 3
sleep 3
until_seen 15 discs_moved
xdotool mouseup 3
check "the discs move towards the held right button (x $x0 -> $x1, y $y0 -> $y1)" [ "$x1" -lt $((x0 - 40)) -a "$y1" -lt $((y0 - 40)) ]

"$x_close" "$wid"
wait "$pid"
status=$?
kill "$watchdog" 2>/dev/null
check "closing the window ends the game with status 0 (got $status)" [ "$status" = 0 ]
no_leak_report() { ! grep -q "Memory leaks found" "$shots/stdout.txt"; }
check "no leak report" no_leak_report
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
