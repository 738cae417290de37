#!/bin/sh
# failed_compile_keeps_build.sh KESL RUNTIME_DIR RUNTIME_LIBRARY WORK_DIR
#
# A compile that kesl rejects writes nothing: after a good build, each kind of failure
# leaves tmp/ and out/ exactly as they were (every byte and every timestamp), so that
# `sh tmp/build.sh` still rebuilds the last good program. A project that fails on its
# first compile creates neither folder.
set -u
kesl=$1
runtime_dir=$2
runtime_library=$3
work=$4
. "$(dirname "$0")/fixture.sh"
rm -rf "$work"
mkdir -p "$work"

# snapshot DIR NAME: the names, sizes, timestamps and bytes of DIR's tmp/ and out/.
snapshot() {
  (cd "$1" && find tmp out -print0 | sort -z | xargs -0 stat -c '%n %s %Y.%y' \
    && find tmp out -type f -print0 | sort -z | xargs -0 sha256sum) > "$work/$2"
}

# compile_fails DIR PROJECT: kesl rejects the project with status 1.
compile_fails() {
  (cd "$1" && "$kesl" "$2" > kesl_output 2>&1)
  status=$?
  [ "$status" = 1 ] || fail "$2 in $1: kesl exit status $status, expected 1: $(cat "$1/kesl_output")"
}

project="$work/p"
make_project "$project" 'build = debug;'
(cd "$project" && "$kesl" p.kslproj > kesl_output 2>&1) || fail "good compile: $(cat "$project/kesl_output")"
expect_program "$project" ./out/prog
sleep 1  # a file rewritten by a failing compile would carry a later timestamp
snapshot "$project" good
cp "$project/main.kesl" "$work/main.kesl.good"

# Each breakage (fields split by '^'): a shell command run in the project folder, then
# the project file to compile. Restoring main.kesl and using p.kslproj again undoes it.
while IFS='^' read -r what command project_file; do
  (cd "$project" && eval "$command") || fail "$what: could not break the project"
  compile_fails "$project" "$project_file"
  snapshot "$project" broken
  diff "$work/good" "$work/broken" > "$work/difference" \
    || fail "$what changed tmp/ or out/: $(cat "$work/difference")"
  cp "$work/main.kesl.good" "$project/main.kesl"
  echo "$what: tmp/ and out/ unchanged"
done <<'EOF'
type error in a body^sed -i 's/plus(twice(20))/plus(twice("20"))/' main.kesl^p.kslproj
syntax error^echo 'int broken(' >> main.kesl^p.kslproj
missing entry point^sed -i 's/int main(/int not_main(/' main.kesl^p.kslproj
module that cannot be opened^sed 's#"b.kesl"#"missing.kesl"#' p.kslproj > missing.kslproj^missing.kslproj
program that would overwrite a module's source^sed 's#output = "out";##; s#name = prog;#name = "a.kesl";#' p.kslproj | sed 's#target_c {#target_c { output = ".";#' > overwrite.kslproj^overwrite.kslproj
EOF

# The last good build still builds by hand: its program, removed, comes back.
rm "$project/out/prog"
(cd "$project" && sh tmp/build.sh > build_output 2>&1) || fail "sh tmp/build.sh after the failures: $(cat "$project/build_output")"
expect_program "$project" ./out/prog

# A first compile that fails makes no folder at all.
while IFS='^' read -r what command; do
  fresh="$work/fresh"
  rm -rf "$fresh"
  make_project "$fresh"
  (cd "$fresh" && eval "$command") || fail "$what: could not break the project"
  compile_fails "$fresh" p.kslproj
  [ ! -e "$fresh/tmp" ] && [ ! -e "$fresh/out" ] || fail "$what: a failed first compile created $(cd "$fresh" && ls -d tmp out 2>/dev/null)"
  echo "$what, first compile: no tmp/, no out/"
done <<'EOF'
type error in a body^sed -i 's/plus(twice(20))/plus(twice("20"))/' main.kesl
module that cannot be opened^rm b.kesl
C setting refused^sed -i 's/compiler = gcc;/compiler = gcc; line_directives = maybe;/' p.kslproj
EOF
