#!/bin/sh
# no_display_test.sh GAME: KeslGame, run from the game folder without a display it can
# open, must say so and end with status 1 at once instead of running invisibly on SDL's
# offscreen driver; a video driver the user names in SDL_VIDEODRIVER is still honoured.
game=$1
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
err=$(mktemp)
trap 'rm -f "$err"' EXIT

# expect_refusal WHAT TEXT ENV...: the game, started under `env -u DISPLAY -u
# WAYLAND_DISPLAY -u SDL_VIDEODRIVER ENV...`, ends within a second with status 1 and the
# line "Error: " TEXT on standard error.
expect_refusal() {
  what=$1
  text=$2
  shift 2
  command="env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER $* $game"
  timeout -s KILL 1 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$@" "$game" \
    > /dev/null 2> "$err"
  status=$?
  if [ "$status" = 137 ]; then
    fail "$what: still running after 1 s: $command; standard error: $(cat "$err")"
  elif [ "$status" != 1 ] || ! grep -qxF "Error: $text" "$err"; then
    fail "$what: status $status, expected 1 and 'Error: $text': $command; standard error: $(cat "$err")"
  else
    echo "$what: status 1, $(grep "^Error:" "$err")"
  fi
}

# A display number nothing serves: no socket, abstract or in /tmp/.X11-unix, and no lock.
absent_display=$(python3 -c '
import os, socket
for number in range(4000 + os.getpid() % 1000, 6000):
    path = f"/tmp/.X11-unix/X{number}"
    if os.path.exists(path) or os.path.exists(f"/tmp/.X{number}-lock"):
        continue
    probe = socket.socket(socket.AF_UNIX)
    try:
        probe.connect("\0" + path)
    except OSError:
        print(number)
        break
    finally:
        probe.close()
')
[ -n "$absent_display" ] || { echo "FAIL: no free display number found"; exit 1; }

expect_refusal "DISPLAY unset" \
  "No display to open the window on: DISPLAY is not set, and SDL_Init(SDL_INIT_VIDEO) found only SDL's offscreen video driver (SDL_VIDEODRIVER=offscreen runs the game without a window)"
expect_refusal "DISPLAY=:$absent_display, no server" \
  "Cannot open display ':$absent_display': SDL_Init(SDL_INIT_VIDEO) found only SDL's offscreen video driver (SDL_VIDEODRIVER=offscreen runs the game without a window)" \
  DISPLAY=":$absent_display"
# The dummy driver, asked for, is used: it has no OpenGL, so the window cannot be made.
expect_refusal "SDL_VIDEODRIVER=dummy" "Failed to initialize video" SDL_VIDEODRIVER=dummy
grep -q "^Failed: SDL_CreateWindow(" "$err" || fail "SDL_VIDEODRIVER=dummy: the failing SDL call is not named: $(cat "$err")"

# Asked for by name, the offscreen driver runs the game until the test ends it: SIGTERM
# ends it with status 0 where SDL turns the signal into a quit event, or 143 where it
# does not take the signal over.
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen "$game" > /dev/null 2> "$err" &
pid=$!
sleep 2
if kill -0 "$pid" 2>/dev/null; then
  kill -TERM "$pid"
  wait "$pid"
  status=$?
  [ "$status" = 0 ] || [ "$status" = 143 ] ||
    fail "SDL_VIDEODRIVER=offscreen: status $status after SIGTERM: $(cat "$err")"
  ! grep -q "^Error:" "$err" || fail "SDL_VIDEODRIVER=offscreen: $(cat "$err")"
  echo "SDL_VIDEODRIVER=offscreen: ran for 2 s, ended on SIGTERM with status $status"
else
  wait "$pid"
  fail "SDL_VIDEODRIVER=offscreen: ended by itself with status $?: $(cat "$err")"
fi

[ "$failures" = 0 ] || exit 1
