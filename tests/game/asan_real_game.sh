#!/bin/sh
# asan_real_game.sh GAME_ASAN LIBASAN X_CLOSE IMAGE_STATS: plays the game built
# with -fsanitize=address through real_game_test.sh, then checks that nothing
# was reported. Mesa's driver is preloaded (after the ASan runtime, which
# must come first) so that it stays mapped after its dlclose at exit: once
# unmapped, the blocks its own data still points to look leaked and cannot
# even be traced to it. What the rest of the driver stack leaves is
# suppressed by library in lsan_driver.supp.
game=$1 libasan=$2 x_close=$3 stats=$4
here=$(cd "$(dirname "$0")" && pwd)
driver=/usr/lib/i386-linux-gnu/dri/swrast_dri.so
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/game.sh" <<LAUNCH
#!/bin/sh
LD_PRELOAD="$libasan:$driver" \
ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1 \
LSAN_OPTIONS=suppressions=$here/lsan_driver.supp:print_suppressions=0 \
exec "$game"
LAUNCH
chmod +x "$work/game.sh"
"$here/real_game_test.sh" "$work/game.sh" "$x_close" "$stats" "$work"
status=$?
if grep -q "Sanitizer" "$work/stderr.txt"; then
    echo "FAILED: sanitizer report:"
    cat "$work/stderr.txt"
    status=1
else
    echo "no sanitizer report"
fi
exit $status
