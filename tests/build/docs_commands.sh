#!/bin/sh
# docs_commands.sh KESL SOURCE_DIR LIBRARY_DIR WORK_DIR: runs every ```sh block of
# docs/native-build.md, in order, in one shell, from a copy of the tree's layout (demo/
# beside kesl_runtime/ and build/). Each block must succeed; the demo must print its
# line each time it runs. A distccd the blocks start is stopped on exit.
set -u
kesl=$1
source=$2
libraries=$3
work=$4
rm -rf "$work"
mkdir -p "$work/build/bin"
cp -R "$source/demo" "$work/demo"
rm -rf "$work/demo/tmp" "$work/demo/out"
ln -s "$source/kesl_runtime" "$work/kesl_runtime"
ln -s "$libraries" "$work/build/lib"
ln -s "$kesl" "$work/build/bin/kesl"
awk '/^```sh$/ { inside = 1; next } /^```$/ { inside = 0; next } inside' \
  "$source/docs/native-build.md" > "$work/commands.sh"
[ -s "$work/commands.sh" ] || { echo "no commands found"; exit 1; }
rm -f /tmp/distccd.log /tmp/distccd.pid
export CCACHE_DIR="$work/ccache" DISTCC_DIR="$work/distcc"
mkdir -p "$DISTCC_DIR"
cd "$work"
sh -ex commands.sh > output 2> trace
status=$?
[ -s /tmp/distccd.pid ] && kill "$(cat /tmp/distccd.pid)"
if [ "$status" != 0 ]; then
  echo "the documented commands failed:"; tail -20 trace; cat output
  exit 1
fi
demo_runs=$(grep -c '^+ ./out/demo' trace)
printed=$(grep -o ' 1:l 2:l 1:o 2:o 1:  2: ' output | wc -l)
[ "$demo_runs" -ge 4 ] && [ "$printed" = "$demo_runs" ] || { echo "demo ran $demo_runs times, printed $printed"; cat output; exit 1; }
grep -q '^[1-9][0-9]*$' output || { echo "distccd logged no compile"; cat output; exit 1; }
echo "documented commands: all ran"
