#!/bin/sh
# incremental_build.sh KESL RUNTIME_DIR RUNTIME_LIBRARY WORK_DIR
#
# The gcc preset's build compiles only what changed. The project's compiler is a
# wrapper that logs the output of every compile and link it runs, so each step checks
# exactly which commands the build ran.
set -u
kesl=$1
runtime_dir=$2
runtime_library=$3
work=$4
. "$(dirname "$0")/fixture.sh"
rm -rf "$work"
mkdir -p "$work"
cat > "$work/logging_gcc" <<'WRAPPER'
#!/bin/sh
# Logs what this command makes (the argument after -o), then runs gcc.
previous=
for argument in "$@"; do
  [ "$previous" = -o ] && echo "$argument" >> "$BUILD_LOG"
  previous=$argument
done
exec gcc "$@"
WRAPPER
chmod +x "$work/logging_gcc"
export BUILD_LOG="$work/log"
project="$work/p"

# build: runs kesl, which must report no error, and leaves the sorted log in $ran.
build() {
  : > "$BUILD_LOG"
  (cd "$project" && "$kesl" p.kslproj > kesl_output) || { cat "$project/kesl_output"; fail "kesl failed: $1"; }
  ran=$(sort "$BUILD_LOG" | tr '\n' ' ')
}
expect_ran() {
  [ "$ran" = "$2" ] || fail "$1: ran '$ran', expected '$2'"
}
all="out/prog tmp/_typeinfo.o tmp/a.kesl.o tmp/b.kesl.o tmp/kesl_runtime.kesl.o tmp/main.kesl.o "

make_project "$project" "exec = \"$work/logging_gcc\";"
build "first build"
expect_ran "first build" "$all"
expect_program "$project" ./out/prog

# Nothing changed: no compile, no link, and kesl leaves every generated file as it was.
touch "$work/marker"
sleep 1
build "unchanged build"
expect_ran "unchanged build" ""
rewritten=$(cd "$project" && find tmp out -newer "$work/marker")
[ -z "$rewritten" ] || fail "unchanged build rewrote: $rewritten"
[ "$(cat "$project/kesl_output")" = "$(printf 'a.kesl\nb.kesl\nkesl_runtime.kesl\nmain.kesl\n%s\n4 success, 0 errors' --------------------------)" ] ||
  fail "kesl printed: $(cat "$project/kesl_output")"

# One module edited: its object alone is compiled again, then the program relinked.
printf 'int plus(int n) { return n + 2; }\n' > "$project/b.kesl"
build "edited module"
expect_ran "edited module" "out/prog tmp/b.kesl.o "
output=$(cd "$project" && ./out/prog)
[ "$output" = 42 ] || fail "edited program printed '$output'"
printf 'int plus(int n) { return n + 1; }\n' > "$project/b.kesl"
build "edited back"
expect_ran "edited back" "out/prog tmp/b.kesl.o "

# The runtime header changed: every object depends on it.
echo '/* changed */' >> "$project/rt/kesl_runtime.h"
build "runtime header"
expect_ran "runtime header" "$all"

# A changed option changes every recorded command.
sed -i 's/compiler = gcc;/compiler = gcc; options_add = "-DX";/' "$project/p.kslproj"
build "added option"
expect_ran "added option" "$all"
grep -q -- '-g -flto -DX$' "$project/tmp/build.ninja" || fail "options_add missing from build.ninja"
expect_program "$project" ./out/prog

# The debug build: every object compiled again without optimisation, a plain link.
sed -i 's/compiler = gcc;/compiler = gcc; build = debug;/' "$project/p.kslproj"
build "debug build"
expect_ran "debug build" "$all"
grep -q -- '-O0 -g -DX$' "$project/tmp/build.ninja" || fail "debug options missing from build.ninja"
expect_program "$project" ./out/prog
printf 'int plus(int n) { return n + 2; }\n' > "$project/b.kesl"
build "debug edit"
expect_ran "debug edit" "out/prog tmp/b.kesl.o "
printf 'int plus(int n) { return n + 1; }\n' > "$project/b.kesl"
build "debug edited back"
expect_ran "debug edited back" "out/prog tmp/b.kesl.o "

# The runtime library changed: only the link runs again.
cp "$runtime_library" "$work/libkesl_runtime.a"
sed -i "s|lib = \"$runtime_library\";|lib = \"$work/libkesl_runtime.a\";|" "$project/p.kslproj"
build "library moved"
expect_ran "library moved" "out/prog "
touch "$work/libkesl_runtime.a"
build "library touched"
expect_ran "library touched" "out/prog "

# The script kesl runs is the one a user runs by hand.
: > "$BUILD_LOG"
rm "$project/tmp/a.kesl.o"
(cd "$project" && sh tmp/build.sh) || fail "sh tmp/build.sh failed"
ran=$(sort "$BUILD_LOG" | tr '\n' ' ')
expect_ran "sh tmp/build.sh" "out/prog tmp/a.kesl.o "
echo "incremental build: all steps passed"
