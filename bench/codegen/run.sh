#!/bin/sh
# run.sh [BUILD_DIR] [ROUNDS]: compiled kesl against the same work written by
# hand in C. Each pair is built with the gcc preset's flags, the kesl side
# also with -flto; the programs run interleaved for ROUNDS rounds (default 5)
# and each line prints the median kesl / hand C time ratio with its spread
# (lowest and highest round). Where valgrind is installed, the instruction
# counts of a shortened run (callgrind) follow.
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
rounds=${2:-5}
flags="-m32 -fshort-wchar -fno-strict-aliasing -fwrapv -O2 -g"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name, the loop count of the full run, the count for instruction counting
pairs="pingpong 16000000 400000
strings 4000000 200000
sieve 2000000 200000
structs 200000 10000
calls 50000000 2000000"

build_pair() { # build_pair NAME SUFFIX FROM TO
    sed "s/\b$3\b/$4/" "$here/$1.kesl" > "$work/$1$2.kesl"
    sed "s/\b$3\b/$4/" "$here/$1.c" > "$work/$1$2.c"
    "$here/build_one.sh" "$build" "$work/$1$2.kesl" "$work" "$1$2"
    "$here/build_one.sh" "$build" "$work/$1$2.kesl" "$work" "$1$2_lto" "$flags -flto"
    gcc $flags -o "$work/$1$2_c" "$work/$1$2.c"
    for side in "" _lto; do
        a=$("$work/$1$2$side")
        b=$("$work/$1$2_c")
        [ "$a" = "$b" ] || { echo "$1$side: kesl printed '$a', hand C '$b'"; exit 1; }
    done
}

echo "$pairs" | while read -r name full short; do
    build_pair "$name" "" "$full" "$full"
    build_pair "$name" _short "$full" "$short"
done

# The game: its generated C rebuilt on this runtime, plain and with -flto,
# linked with the libraries its own build links.
game_tmp=$build/game/KeslGameHeadless.tmp
game_libraries=$(sed -n 's/^libraries = //p' "$game_tmp/build.ninja")
frames=1000
build_game() { # build_game OUTPUT [OPTIONS]
    eval "gcc $flags ${2:-} -I'$here/../../kesl_runtime' '$game_tmp'/*.c -o '$1' $game_libraries -lstdc++ -lm"
}
build_game "$work/game"
build_game "$work/game_lto" -flto
gcc $flags -o "$work/game_c" "$here/../game/physics_by_hand.c" -lm
awk 'BEGIN { printf "random"; for (k = 0; k < 100; k++) printf " %.9f %.9f 0 0 0.466666667 0.571428571", (25 + 42 * (k % 24)) / 1024, (300 + 42 * int(k / 24)) / 768; print "" }' > "$work/layout"
game_input() { cat "$work/layout"; printf 'mouse down middle 1 1\nquiet\ntick 10 %s\nclose\n' "$1"; }
game_input 0 > "$work/frames_0"
game_input $frames > "$work/frames_n"
game_input 100 > "$work/frames_short"

now() { date +%s%N; }
elapsed() { # elapsed PROGRAM [INPUT]: nanoseconds of one run
    s=$(now)
    (cd "$here/../../game" && "$1" < "${2:-/dev/null}" > /dev/null)
    echo $(($(now) - s))
}
game_frame() { # game_frame PROGRAM: nanoseconds of the frames alone
    echo $(($(elapsed "$1" "$work/frames_n") - $(elapsed "$1" "$work/frames_0")))
}

: > "$work/times"
round=1
while [ "$round" -le "$rounds" ]; do
    echo "$pairs" | while read -r name full short; do
        c=$(elapsed "$work/${name}_c")
        k=$(elapsed "$work/$name")
        l=$(elapsed "$work/${name}_lto")
        echo "$name $k $l $c" >> "$work/times"
    done
    c=$(awk -v us="$("$work/game_c" $frames)" -v n=$frames 'BEGIN { printf "%d", us * n * 1000 }')
    echo "game $(game_frame "$work/game") $(game_frame "$work/game_lto") $c" >> "$work/times"
    round=$((round + 1))
done

summary() { # summary NAME COLUMN: median, lowest and highest ratio of kesl to C
    awk -v n="$1" -v col="$2" '$1 == n { print $col / $4 }' "$work/times" | sort -g |
        awk '{ r[NR] = $1 } END { printf "%.2fx (%.2f-%.2f)", r[int((NR + 1) / 2)], r[1], r[NR] }'
}
echo "kesl / hand C time, median of $rounds interleaved rounds (lowest-highest):"
printf '%-10s %-22s %s\n' program "-O2" "-O2 -flto (kesl side)"
for name in pingpong strings game sieve structs calls; do
    printf '%-10s %-22s %s\n' "$name" "$(summary "$name" 2)" "$(summary "$name" 3)"
done

command -v valgrind > /dev/null || { echo "valgrind not installed: no instruction counts"; exit 0; }
instructions() { # instructions INPUT PROGRAM [ARGUMENTS]
    input=$1
    shift
    (cd "$here/../../game" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" < "$input" 2>&1 > /dev/null) |
        awk '/Collected/ { print $4 }'
}
echo "instructions (callgrind, shortened runs): kesl, kesl -flto, hand C, kesl / hand C"
report() { # report NAME KESL LTO C
    printf '%-10s %12d %12d %12d  %.2fx (-flto %.2fx)\n' "$1" "$2" "$3" "$4" \
        "$(awk -v a="$2" -v b="$4" 'BEGIN { print a / b }')" "$(awk -v a="$3" -v b="$4" 'BEGIN { print a / b }')"
}
echo "$pairs" | while read -r name full short; do
    report "$name" "$(instructions /dev/null "$work/${name}_short")" \
        "$(instructions /dev/null "$work/${name}_short_lto")" "$(instructions /dev/null "$work/${name}_short_c")"
done
g0=$(instructions "$work/frames_0" "$work/game"); g1=$(instructions "$work/frames_short" "$work/game")
l0=$(instructions "$work/frames_0" "$work/game_lto"); l1=$(instructions "$work/frames_short" "$work/game_lto")
c0=$(instructions /dev/null "$work/game_c" 0); c1=$(instructions /dev/null "$work/game_c" 100)
report "game" $((g1 - g0)) $((l1 - l0)) $((c1 - c0))
