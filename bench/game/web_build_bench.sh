#!/bin/sh
# web_build_bench.sh [BUILD_DIR]: builds KeslGame's page (modules/KeslGameWeb.kslproj)
# in a copy of the game laid out as in a clone, release and debug: the whole build, the
# rebuild after one module's body changed (game_ball.kesl), and the rebuild with nothing
# changed; then the sizes of the page and, built without single_file, of the game's and
# hello world's .js and .wasm. Needs the build tree's kesl and wasm32 libraries.
set -e
here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$source/build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/build"
ln -s "$source/kesl_runtime" "$work/kesl_runtime"
ln -s "$build/lib" "$work/build/lib"
kesl=$build/bin/kesl
milliseconds() { # milliseconds COMMAND...: wall time of one run
    s=$(date +%s%N)
    "$@" > /dev/null
    e=$(date +%s%N)
    echo $(((e - s) / 1000000))
}
for build_type in release debug; do
    rm -rf "$work/game"
    cp -r "$source/game" "$work/game"
    rm -rf "$work/game/tmp" "$work/game/out"
    cd "$work/game"
    sed "s/compiler = emcc;/compiler = emcc; build = $build_type;/" modules/KeslGameWeb.kslproj > web.kslproj
    full=$(milliseconds "$kesl" web.kslproj)
    sed -i 's/random() \* 0.45f + 0.45f/random() * 0.45f + 0.46f/' modules/game_ball.kesl
    edit=$(milliseconds "$kesl" web.kslproj)
    none=$(milliseconds "$kesl" web.kslproj)
    echo "$build_type: whole page $full ms, after a one-module edit $edit ms, nothing changed $none ms"
    echo "$build_type: out/KeslGame.html $(wc -c < out/KeslGame.html) bytes (single file)"
done
cd "$work/game"
sed 's/single_file = yes;/single_file = no;/' modules/KeslGameWeb.kslproj > files.kslproj
"$kesl" files.kslproj > /dev/null
echo "KeslGame.js $(wc -c < out/KeslGame.js) bytes, KeslGame.wasm $(wc -c < out/KeslGame.wasm) bytes"
cp -r "$source/examples/hello" "$work/hello"
cd "$work/hello"
mkdir -p "$work/examples" && mv "$work/hello" "$work/examples/hello" && cd "$work/examples/hello"
sed 's/compiler = gcc;/compiler = emcc;/; s|/libkesl_runtime.a|/libkesl_runtime_wasm.a|' hello.kslproj > web.kslproj
"$kesl" web.kslproj > /dev/null
echo "hello.js $(wc -c < out/hello.js) bytes, hello.wasm $(wc -c < out/hello.wasm) bytes ($(node out/hello.js))"
