#!/bin/sh
# run.sh [BUILD_DIR] [ROUNDS] ["PROGRAMS"]: compiled kesl against the same work written by
# hand in C. Each kesl program is built four ways - the gcc preset's flags and
# -flto, each with `codegen = standard;` and `codegen = fast;` - the hand C
# with the preset's flags; the programs run interleaved for ROUNDS rounds
# (default 5) and each line prints the median kesl / hand C time ratio of
# every way with its spread (lowest and highest round). Where valgrind is
# installed, the instruction counts of a shortened run (callgrind) follow.
# PROGRAMS, when given, names the programs to run (pingpong events strings
# literals sieve structs calls game100 game1000 game10000); all by default.
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
rounds=${2:-5}
only=${3:-}
selected() { # selected NAME: whether NAME is among the programs asked for
    [ -z "$only" ] || case " $only " in *" $1 "*) true ;; *) false ;; esac
}
flags="-m32 -msse2 -mfpmath=sse -fshort-wchar -fno-strict-aliasing -fwrapv -O2 -g"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name, the loop count of the full run, the count for instruction counting
pairs="pingpong 16000000 400000
events 20000000 400000
strings 4000000 200000
literals 4000000 200000
sieve 2000000 200000
structs 200000 10000
calls 50000000 2000000"
# The kesl builds: suffix, codegen setting, extra gcc flags.
ways="- standard -
_lto standard -flto
_fast fast -
_fast_lto fast -flto"

build_pair() { # build_pair NAME SUFFIX FROM TO
    sed "s/\b$3\b/$4/" "$here/$1.kesl" > "$work/$1$2.kesl"
    sed "s/\b$3\b/$4/" "$here/$1.c" > "$work/$1$2.c"
    gcc $flags -o "$work/$1$2_c" "$work/$1$2.c"
    b=$("$work/$1$2_c")
    echo "$ways" | while read -r side codegen extra; do
        [ "$side" = - ] && side=
        [ "$extra" = - ] && extra=
        "$here/build_one.sh" "$build" "$work/$1$2.kesl" "$work" "$1$2$side" "$flags $extra" "$codegen"
        a=$("$work/$1$2$side")
        [ "$a" = "$b" ] || { echo "$1$side: kesl printed '$a', hand C '$b'"; exit 1; }
    done
}

echo "$pairs" | while read -r name full short; do
    selected "$name" || continue
    build_pair "$name" "" "$full" "$full"
    build_pair "$name" _short "$full" "$short"
done

# The game: its generated C, written again with each codegen setting from the
# project the build compiles, with room for DISCS discs (its `capacity`),
# rebuilt on this runtime with the libraries its own build links; the hand C
# with the same capacity. Frames per timed run and per counted run shrink
# with the square of the discs, as the contact checks grow.
game_sizes="100 1000 10000"
game_project=$build/game/KeslGameHeadless.kslproj
game_libraries=$(sed -n 's/^libraries = //p' "$build/game/KeslGameHeadless.tmp/build.ninja")
modules=$(cd "$here/../../game/modules" && pwd)
frames_for() { # frames_for DISCS BASE: BASE frames at 100 discs, at least one
    awk -v d="$1" -v b="$2" 'BEGIN { f = int(b * 10000 / (d * d)); print f < 1 ? 1 : f }'
}
for discs in $game_sizes; do
    selected "game$discs" || continue
    mkdir -p "$work/game${discs}_source"
    sed "s/int capacity = 100;/int capacity = $discs;/" "$modules/game.kesl" > "$work/game${discs}_source/game.kesl"
    for codegen in standard fast; do
        base=$work/game${discs}_$codegen
        sed -e "s|temp = \"[^\"]*\"|temp = \"$base.tmp\"|" \
            -e "s|output = \"[^\"]*\"|output = \"$base.out\"|" \
            -e "s|source = \"modules/game.kesl\"|source = \"$work/game${discs}_source/game.kesl\"|" \
            -e "s|compiler = gcc;|compiler = gcc; codegen = $codegen;|" "$game_project" > "$base.kslproj"
        (cd "$here/../../game" && "$build/bin/kesl" "$base.kslproj" > "$base.log") || { cat "$base.log"; exit 1; }
    done
    echo "$ways" | while read -r side codegen extra; do
        [ "$side" = - ] && side=
        [ "$extra" = - ] && extra=
        eval "gcc $flags $extra -I'$here/../../kesl_runtime' '$work/game${discs}_$codegen.tmp'/*.c -o '$work/game$discs$side' $game_libraries -lstdc++ -lm"
    done
    sed "s/CAPACITY = 100 /CAPACITY = $discs /" "$here/../game/physics_by_hand.c" > "$work/physics$discs.c"
    gcc $flags -o "$work/game${discs}_c" "$work/physics$discs.c" -lm
    # One random line per disc: the script's lines are of bounded length.
    awk -v n="$discs" 'BEGIN { for (k = 0; k < n; k++) printf "random %.9f %.9f 0 0 0.466666667 0.571428571\n", (25 + 42 * (k % 24)) / 1024, (300 + 42 * int(k / 24)) / 768 }' > "$work/layout$discs"
    game_input() { cat "$work/layout$discs"; printf 'mouse down middle 1 1\nquiet\ntick 10 %s\nclose\n' "$1"; }
    game_input 0 > "$work/frames${discs}_0"
    game_input "$(frames_for "$discs" 1000)" > "$work/frames${discs}_n"
    game_input "$(frames_for "$discs" 100)" > "$work/frames${discs}_short"
done

now() { date +%s%N; }
elapsed() { # elapsed PROGRAM [INPUT]: nanoseconds of one run
    s=$(now)
    (cd "$here/../../game" && "$1" < "${2:-/dev/null}" > /dev/null)
    echo $(($(now) - s))
}
game_frame() { # game_frame PROGRAM DISCS: nanoseconds of the frames alone
    echo $(($(elapsed "$1" "$work/frames$2_n") - $(elapsed "$1" "$work/frames$2_0")))
}

# One line per program and round: name, the four kesl times, the hand C time.
: > "$work/times"
round=1
while [ "$round" -le "$rounds" ]; do
    echo "$pairs" | while read -r name full short; do
        selected "$name" || continue
        line="$name"
        for side in "" _lto _fast _fast_lto; do line="$line $(elapsed "$work/$name$side")"; done
        echo "$line $(elapsed "$work/${name}_c")" >> "$work/times"
    done
    for discs in $game_sizes; do
        selected "game$discs" || continue
        line=game$discs
        for side in "" _lto _fast _fast_lto; do line="$line $(game_frame "$work/game$discs$side" "$discs")"; done
        frames=$(frames_for "$discs" 1000)
        c=$(awk -v us="$("$work/game${discs}_c" "$frames")" -v n="$frames" 'BEGIN { printf "%d", us * n * 1000 }')
        echo "$line $c" >> "$work/times"
    done
    round=$((round + 1))
done

summary() { # summary NAME COLUMN: median, lowest and highest ratio of kesl to C
    awk -v n="$1" -v col="$2" '$1 == n { print $col / $6 }' "$work/times" | sort -g |
        awk '{ r[NR] = $1 } END { printf "%.2fx (%.2f-%.2f)", r[int((NR + 1) / 2)], r[1], r[NR] }'
}
echo "kesl / hand C time, median of $rounds interleaved rounds (lowest-highest):"
printf '%-10s %-19s %-19s %-19s %s\n' program "-O2" "-O2 -flto" "fast -O2" "fast -O2 -flto"
for name in $(echo "$pairs" | awk '{ print $1 }') $(for d in $game_sizes; do echo "game$d"; done); do
    selected "$name" || continue
    printf '%-10s %-19s %-19s %-19s %s\n' "$name" "$(summary "$name" 2)" "$(summary "$name" 3)" \
        "$(summary "$name" 4)" "$(summary "$name" 5)"
done

command -v valgrind > /dev/null || { echo "valgrind not installed: no instruction counts"; exit 0; }
instructions() { # instructions INPUT PROGRAM [ARGUMENTS]
    input=$1
    shift
    (cd "$here/../../game" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" < "$input" 2>&1 > /dev/null) |
        awk '/Collected/ { print $4 }'
}
echo "instructions (callgrind, shortened runs), kesl / hand C:"
printf '%-10s %12s  %-7s %-10s %-9s %s\n' program "hand C" "-O2" "-O2 -flto" "fast -O2" "fast -O2 -flto"
report() { # report NAME C KESL LTO FAST FAST_LTO
    printf '%-10s %12d  %-7s %-10s %-9s %s\n' "$1" "$2" \
        "$(awk -v a="$3" -v b="$2" 'BEGIN { printf "%.2fx", a / b }')" \
        "$(awk -v a="$4" -v b="$2" 'BEGIN { printf "%.2fx", a / b }')" \
        "$(awk -v a="$5" -v b="$2" 'BEGIN { printf "%.2fx", a / b }')" \
        "$(awk -v a="$6" -v b="$2" 'BEGIN { printf "%.2fx", a / b }')"
}
echo "$pairs" | while read -r name full short; do
    selected "$name" || continue
    report "$name" "$(instructions /dev/null "$work/${name}_short_c")" \
        "$(instructions /dev/null "$work/${name}_short")" "$(instructions /dev/null "$work/${name}_short_lto")" \
        "$(instructions /dev/null "$work/${name}_short_fast")" "$(instructions /dev/null "$work/${name}_short_fast_lto")"
done
# The frames alone: a run without frames subtracted. At 10,000 discs a frame
# takes too long under valgrind; its times above stand alone.
for discs in $game_sizes; do
    [ "$discs" -le 1000 ] && selected "game$discs" || continue
    frame_instructions() { # frame_instructions PROGRAM: instructions of the counted frames
        echo $(($(instructions "$work/frames${discs}_short" "$1") - $(instructions "$work/frames${discs}_0" "$1")))
    }
    frames=$(frames_for "$discs" 100)
    c0=$(instructions /dev/null "$work/game${discs}_c" 0)
    c1=$(instructions /dev/null "$work/game${discs}_c" "$frames")
    report "game$discs" $((c1 - c0)) "$(frame_instructions "$work/game$discs")" "$(frame_instructions "$work/game${discs}_lto")" \
        "$(frame_instructions "$work/game${discs}_fast")" "$(frame_instructions "$work/game${discs}_fast_lto")"
done
