#!/bin/sh
# module_paths.sh KESL RUNTIME_DIR RUNTIME_LIBRARY WORK_DIR
#
# Modules named with ".." or an absolute path keep their generated files under the temp
# folder: a project with modules at ../lib/util.kesl, lib/util.kesl and an absolute path,
# and one named _typeinfo, builds and runs, each module has a C file of its own, and nothing
# is written beside the sources or anywhere else outside the temp and output folders.
set -u
kesl=$1
runtime_dir=$2
runtime_library=$3
work=$4
. "$(dirname "$0")/../build/fixture.sh"
rm -rf "$work"
mkdir -p "$work/app/lib" "$work/lib" "$work/far"
cp -R "$runtime_dir" "$work/rt"
printf 'int outer() { return 20; }\n' > "$work/lib/util.kesl"
printf 'int ten() { return 10; }\n' > "$work/app/ten.kesl"
printf 'int inner(int n) { return n + 2; }\n' > "$work/app/lib/util.kesl"
printf 'int far(int n) { return n + 9; }\n' > "$work/far/far.kesl"
printf 'int main(string[] args) { println(far(inner(outer() + ten()))); return 0; }\n' > "$work/app/main.kesl"
cat > "$work/app/p.kslproj" <<PROJECT
project {
  name = prog;
  module = "../lib/util.kesl"; module = "lib/util.kesl"; module = "main.kesl";
  module = "$work/far/far.kesl";
  module { name = _typeinfo; source = "ten.kesl"; }
  module { name = "kesl_runtime.kesl"; source = "../rt/kesl_runtime.kesl"; }
  target_c { kesl_runtime = "../rt"; compiler = gcc; lib = "$runtime_library"; }
}
PROJECT

(cd "$work/app" && "$kesl" p.kslproj > "$work/kesl_output" 2>&1) ||
  fail "compile: $(cat "$work/kesl_output")"
expect_program "$work/app" ./out/prog

for c in tmp/__kesl_up/lib/util.kesl.c tmp/lib/util.kesl.c "tmp/__kesl_root$work/far/far.kesl.c" \
  tmp/__kesl__typeinfo.c tmp/_typeinfo.c; do
  [ -f "$work/app/$c" ] || fail "no $c"
done
grep -q "__kesl__outer" "$work/app/tmp/__kesl_up/lib/util.kesl.c" || fail "../lib/util.kesl's C file holds another module"
grep -q "__kesl__inner" "$work/app/tmp/lib/util.kesl.c" || fail "lib/util.kesl's C file holds another module"
grep -q "__kesl__ten" "$work/app/tmp/__kesl__typeinfo.c" || fail "module _typeinfo's C file holds something else"

# Every file outside the runtime copy and the temp and output folders was there before.
listing=$(cd "$work" && find . -path ./rt -prune -o -path ./app/tmp -prune -o -path ./app/out -prune \
  -o -print | LC_ALL=C sort | tr '\n' ' ')
expected='. ./app ./app/lib ./app/lib/util.kesl ./app/main.kesl ./app/p.kslproj ./app/ten.kesl ./far ./far/far.kesl ./kesl_output ./lib ./lib/util.kesl '
[ "$listing" = "$expected" ] || fail "written outside temp and output: $listing"
echo "module paths: ok"
