#!/bin/sh
# run.sh [BUILD_DIR]: the cost of a subscription and its unsubscription on
# out lists of 1,000 to 16,000 subscribers, in instructions per pair
# (callgrind: the run with the subscriptions less the same run without);
# flat figures mean each takes constant time whatever the list's length.
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
command -v valgrind > /dev/null || { echo "valgrind not installed"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rounds=4
instructions() { # instructions PROGRAM
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" 2>&1 > /dev/null | awk '/Collected/ { print $4 }'
}
printf '%-12s %-14s %s\n' subscribers "instructions" "per pair"
for count in 1000 2000 4000 8000 16000; do
    for subscribe in true false; do
        name=subs_${count}_$subscribe
        sed -e "s/SUBSCRIBE/$subscribe/" -e "s/COUNT/$count/" -e "s/ROUNDS/$rounds/" \
            "$here/subscriptions.kesl" > "$work/$name.kesl"
        "$here/../codegen/build_one.sh" "$build" "$work/$name.kesl" "$work" "$name"
    done
    heard=$("$work/subs_${count}_true")
    [ "$heard" = $((count * rounds)) ] || { echo "$count subscribers heard $heard ticks, not $((count * rounds))"; exit 1; }
    with=$(instructions "$work/subs_${count}_true")
    without=$(instructions "$work/subs_${count}_false")
    printf '%-12s %-14s %s\n' "$count" $((with - without)) \
        "$(awk -v d=$((with - without)) -v n=$((count * rounds)) 'BEGIN { printf "%.0f", d / n }')"
done
