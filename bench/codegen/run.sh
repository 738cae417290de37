#!/bin/sh
# run.sh [BUILD_DIR] [ROUNDS] ["PROGRAMS"] [BEFORE_BUILD_DIR]: compiled kesl against the
# same work written by hand in C. Each kesl program is built four ways - the gcc
# preset's flags and -flto, each with `codegen = standard;` and `codegen = fast;` -
# the hand C with the preset's flags; the programs run interleaved for ROUNDS
# rounds (default 5) and each line prints the median kesl / hand C time ratio of
# every way with its spread (lowest and highest round). Where valgrind is
# installed, the instruction counts of a shortened run (callgrind) follow.
# PROGRAMS, when given, names the programs to run (pingpong events strings
# literals sieve structs calls game100 game1000 game10000); all by default.
# BEFORE_BUILD_DIR, the build folder of another tree (an older commit), adds the
# same four ways built by that tree's compiler on that tree's runtime, run in the
# same rounds, so that a change is measured against what it replaces side by side.
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
rounds=${2:-5}
only=${3:-}
before=
if [ -n "${4:-}" ]; then
    before=$(cd "$4" && pwd)
    before_tree=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$before/CMakeCache.txt")
    [ -d "$before_tree/bench/codegen" ] || { echo "no source tree found for $before"; exit 1; }
fi
tree=$(cd "$here/../.." && pwd)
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
# The kesl builds: suffix, codegen setting, extra gcc flags, tree (this one or
# the one before).
ways="- standard - now
_lto standard -flto now
_fast fast - now
_fast_lto fast -flto now"
[ -z "$before" ] || ways="$ways
_before standard - before
_before_lto standard -flto before
_before_fast fast - before
_before_fast_lto fast -flto before"
suffixes=$(echo "$ways" | awk '{ print $1 }')
way_names=$(echo "$ways" | awk '{ n = ($2 == "fast" ? "fast " : "") "-O2" ($3 == "-flto" ? " -flto" : ""); if ($4 == "before") n = "before " n; gsub(" ", "_", n); print n }')
tree_of() { # tree_of WAY: the source tree of the way's compiler and runtime
    if [ "$1" = before ]; then echo "$before_tree"; else echo "$tree"; fi
}
build_of() { # build_of WAY: its build folder
    if [ "$1" = before ]; then echo "$before"; else echo "$build"; fi
}

build_pair() { # build_pair NAME SUFFIX FROM TO
    sed "s/\b$3\b/$4/" "$here/$1.kesl" > "$work/$1$2.kesl"
    sed "s/\b$3\b/$4/" "$here/$1.c" > "$work/$1$2.c"
    gcc $flags -o "$work/$1$2_c" "$work/$1$2.c"
    b=$("$work/$1$2_c")
    echo "$ways" | while read -r side codegen extra which; do
        [ "$side" = - ] && side=
        [ "$extra" = - ] && extra=
        "$(tree_of "$which")/bench/codegen/build_one.sh" "$(build_of "$which")" "$work/$1$2.kesl" "$work" \
            "$1$2$side" "$flags $extra" "$codegen"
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
# rebuilt on the way's runtime with the libraries its own build links; the
# hand C with the same capacity. Frames per timed run and per counted run
# shrink with the square of the discs, as the contact checks grow.
game_sizes="100 1000 10000"
frames_for() { # frames_for DISCS BASE: BASE frames at 100 discs, at least one
    awk -v d="$1" -v b="$2" 'BEGIN { f = int(b * 10000 / (d * d)); print f < 1 ? 1 : f }'
}
for discs in $game_sizes; do
    selected "game$discs" || continue
    echo "$ways" | while read -r side codegen extra which; do
        [ "$side" = - ] && side=
        [ "$extra" = - ] && extra=
        source_tree=$(tree_of "$which")
        source_build=$(build_of "$which")
        base=$work/game${discs}_${codegen}_$which
        if [ ! -d "$base.tmp" ]; then
            mkdir -p "$base.source"
            sed "s/int capacity = 100;/int capacity = $discs;/" "$source_tree/game/modules/game.kesl" > "$base.source/game.kesl"
            sed -e "s|temp = \"[^\"]*\"|temp = \"$base.tmp\"|" \
                -e "s|output = \"[^\"]*\"|output = \"$base.out\"|" \
                -e "s|source = \"modules/game.kesl\"|source = \"$base.source/game.kesl\"|" \
                -e "s|compiler = gcc;|compiler = gcc; codegen = $codegen;|" \
                "$source_build/game/KeslGameHeadless.kslproj" > "$base.kslproj"
            (cd "$source_tree/game" && "$source_build/bin/kesl" "$base.kslproj" > "$base.log") || { cat "$base.log"; exit 1; }
        fi
        game_libraries=$(sed -n 's/^libraries = //p' "$source_build/game/KeslGameHeadless.tmp/build.ninja")
        eval "gcc $flags $extra -I'$source_tree/kesl_runtime' '$base.tmp'/*.c -o '$work/game$discs$side' $game_libraries -lstdc++ -lm"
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
        for side in $suffixes; do
            [ "$side" = - ] && side=
            line="$line $(elapsed "$work/$name$side")"
        done
        echo "$line $(elapsed "$work/${name}_c")" >> "$work/times"
    done
    for discs in $game_sizes; do
        selected "game$discs" || continue
        line=game$discs
        for side in $suffixes; do
            [ "$side" = - ] && side=
            line="$line $(game_frame "$work/game$discs$side" "$discs")"
        done
        frames=$(frames_for "$discs" 1000)
        c=$(awk -v us="$("$work/game${discs}_c" "$frames")" -v n="$frames" 'BEGIN { printf "%d", us * n * 1000 }')
        echo "$line $c" >> "$work/times"
    done
    round=$((round + 1))
done

ways_count=$(echo "$ways" | wc -l)
summary() { # summary NAME COLUMN: median, lowest and highest ratio of kesl to C
    awk -v n="$1" -v col="$2" -v c="$((ways_count + 2))" '$1 == n { print $col / $c }' "$work/times" | sort -g |
        awk '{ r[NR] = $1 } END { printf "%.2fx (%.2f-%.2f)", r[int((NR + 1) / 2)], r[1], r[NR] }'
}
heading() { # heading WIDTH [FIRST]: the column names, FIRST's and the ways' in the order of $ways
    printf '%-10s' program
    [ -z "${2:-}" ] || printf ' %-*s' "$1" "$2"
    for way in $way_names; do printf ' %-*s' "$1" "$(echo "$way" | tr _ ' ')"; done
    echo
}
echo "kesl / hand C time, median of $rounds interleaved rounds (lowest-highest):"
heading 19
for name in $(echo "$pairs" | awk '{ print $1 }') $(for d in $game_sizes; do echo "game$d"; done); do
    selected "$name" || continue
    line=$(printf '%-10s' "$name")
    column=2
    for _ in $suffixes; do
        line="$line $(printf '%-19s' "$(summary "$name" "$column")")"
        column=$((column + 1))
    done
    echo "$line"
done

command -v valgrind > /dev/null || { echo "valgrind not installed: no instruction counts"; exit 0; }
instructions() { # instructions INPUT PROGRAM [ARGUMENTS]
    input=$1
    shift
    (cd "$here/../../game" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" < "$input" 2>&1 > /dev/null) |
        awk '/Collected/ { print $4 }'
}
echo "instructions (callgrind, shortened runs), kesl / hand C:"
heading 16 "hand C"
report() { # report NAME C KESL...: the instruction ratio of each way
    name=$1
    c=$2
    shift 2
    line=$(printf '%-10s %-16d' "$name" "$c")
    for count in "$@"; do
        line="$line $(awk -v a="$count" -v b="$c" 'BEGIN { printf "%-16s", sprintf("%.2fx", a / b) }')"
    done
    echo "$line"
}
echo "$pairs" | while read -r name full short; do
    selected "$name" || continue
    counts=
    for side in $suffixes; do
        [ "$side" = - ] && side=
        counts="$counts $(instructions /dev/null "$work/${name}_short$side")"
    done
    # shellcheck disable=SC2086 # one count per way
    report "$name" "$(instructions /dev/null "$work/${name}_short_c")" $counts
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
    counts=
    for side in $suffixes; do
        [ "$side" = - ] && side=
        counts="$counts $(frame_instructions "$work/game$discs$side")"
    done
    # shellcheck disable=SC2086 # one count per way
    report "game$discs" $((c1 - c0)) $counts
done
