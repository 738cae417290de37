#!/bin/sh
# run.sh [BUILD_DIR] [ROUNDS]: the text and array libraries against the same work by
# hand in C. text.kesl builds a 10-million-unit string from a million pieces of text and
# numbers, splits it and joins it again; sort.kesl sorts a million ints, against the C
# library's qsort. The kesl programs build with the gcc preset (release: -O2 -g -flto),
# the C with the preset's flags; both must print the same. They run interleaved for
# ROUNDS rounds (default 5); each line prints the median kesl / C time ratio with the
# lowest and highest round.
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
rounds=${2:-5}
runtime=$here/../../kesl_runtime
flags="-m32 -msse2 -mfpmath=sse -fshort-wchar -fno-strict-aliasing -fwrapv -O2 -g"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for name in text sort; do
    mkdir -p "$work/$name.tmp"
    cat > "$work/$name.kslproj" <<PROJECT
project {
  name = $name;
  module { name = $name; source = "$here/$name.kesl"; }
  module { name = kesl_runtime; source = "$runtime/kesl_runtime.kesl"; }
  module { name = kesl_text; source = "$runtime/kesl_text.kesl"; }
  module { name = kesl_arrays; source = "$runtime/kesl_arrays.kesl"; }
  target_c {
    temp = "$work/$name.tmp";
    output = "$work";
    kesl_runtime = "$runtime";
    compiler = gcc;
    lib = "$build/lib/libkesl_runtime.a";
  }
}
PROJECT
    "$build/bin/kesl" "$work/$name.kslproj" > "$work/$name.log" 2>&1 || { cat "$work/$name.log"; exit 1; }
    gcc $flags -o "$work/${name}_c" "$here/$name.c"
    a=$("$work/$name")
    b=$("$work/${name}_c")
    [ "$a" = "$b" ] || { echo "$name: kesl printed '$a', hand C '$b'"; exit 1; }
    echo "$name prints: $a"
done

now() { date +%s%N; }
elapsed() { s=$(now); "$1" > /dev/null; echo $(($(now) - s)); }

: > "$work/times"
round=1
while [ "$round" -le "$rounds" ]; do
    for name in text sort; do
        echo "$name $(elapsed "$work/$name") $(elapsed "$work/${name}_c")" >> "$work/times"
    done
    round=$((round + 1))
done

echo "kesl / hand C time, median of $rounds interleaved rounds (lowest-highest):"
for name in text sort; do
    awk -v n="$name" '$1 == n { print $2 / $3, $2 / 1e6, $3 / 1e6 }' "$work/times" | sort -g |
        awk -v n="$name" '{ r[NR] = $1; k[NR] = $2; c[NR] = $3 }
            END { m = int((NR + 1) / 2)
                  printf "%-5s %.2fx (%.2f-%.2f)  kesl %.0f ms, C %.0f ms\n", n, r[m], r[1], r[NR], k[m], c[m] }'
done
