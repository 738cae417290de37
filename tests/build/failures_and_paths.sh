#!/bin/sh
# failures_and_paths.sh KESL RUNTIME_DIR RUNTIME_LIBRARY WORK_DIR
#
# A failing compile is reported by kesl as before (the error line and one more error in
# the count, gcc's messages on standard error), and a project whose directories hold
# blanks, quotes, `$`, `|`, `:` and a leading '-' builds and runs, as do an output folder and
# a library whose names start with '-', and a module in a subfolder.
set -u
kesl=$1
runtime_dir=$2
runtime_library=$3
work=$4
. "$(dirname "$0")/fixture.sh"
rm -rf "$work"
mkdir -p "$work"

project="$work/failing"
make_project "$project"
echo '#error broken runtime header' >> "$project/rt/kesl_runtime.h"
(cd "$project" && "$kesl" p.kslproj > kesl_output 2> kesl_errors)
status=$?
[ "$status" = 1 ] || fail "failing compile: exit status $status"
expected=$(printf 'a.kesl\nb.kesl\nkesl_runtime.kesl\nmain.kesl\nERROR: Compilation failed\n%s\n4 success, 1 errors' --------------------------)
[ "$(cat "$project/kesl_output")" = "$expected" ] || fail "failing compile printed: $(cat "$project/kesl_output")"
grep -q 'error: #error broken runtime header' "$project/kesl_errors" || fail "no gcc message on standard error"

# Odd names for the project folder, the temp and output folders: they build and run.
project="$work/it's a \$(dir) |x:y"
make_project "$project" 'temp = "t|m'"'"'p";' 'output = "o|u:t $(x)";'
(cd "$project" && "$kesl" p.kslproj > kesl_output 2>&1) || fail "odd paths: $(cat "$project/kesl_output")"
expect_program "$project" "./o|u:t \$(x)/prog"
[ -f "$project/t|m'p/a.kesl.o" ] || fail "odd paths: no object in the temp folder"

# tcc cannot compile in a folder whose path holds a double quote (its own definition of
# the file's name breaks): kesl says so and makes nothing, where gcc builds.
project="$work/tcc_quote"
make_project "$project" 'temp = "t\"q";'
sed 's/compiler = gcc;/compiler = tcc;/' "$project/p.kslproj" > "$project/tcc.kslproj"
(cd "$project" && "$kesl" tcc.kslproj > kesl_output 2>&1)
status=$?
[ "$status" = 1 ] || fail "tcc, quote in the temp folder: exit status $status: $(cat "$project/kesl_output")"
grep -qx "ERROR: tcc cannot compile the C files in 't\"q', whose path holds a double quote" \
  "$project/kesl_output" || fail "tcc, quote in the temp folder: $(cat "$project/kesl_output")"
[ -e "$project/t\"q" ] && fail "tcc, quote in the temp folder: the refused build made its folder"
(cd "$project" && "$kesl" p.kslproj > kesl_output 2>&1) || fail "gcc, quote in the temp folder: $(cat "$project/kesl_output")"
expect_program "$project" "./out/prog"

# Blanks, `$`, ':' and a temp folder that starts with '-' also keep the build
# incremental (Ninja reads gcc's dependency lists, which cannot name paths with quotes
# or '|'): a second build runs nothing.
project="$work/a \$b:c"
make_project "$project" 'temp = "-t m$p";' 'output = "o $(x)";'
(cd "$project" && "$kesl" p.kslproj > kesl_output 2>&1) || fail "leading '-': $(cat "$project/kesl_output")"
expect_program "$project" "./o \$(x)/prog"
log="$project/-t m\$p/.ninja_log"
cp -- "$log" "$work/ninja_log.before"
(cd "$project" && "$kesl" p.kslproj > kesl_output 2>&1) || fail "leading '-', second build"
cmp -s -- "$log" "$work/ninja_log.before" || fail "leading '-': the second build ran commands"
# An output folder and a library that start with '-' reach gcc as paths, not options.
project="$work/dash"
make_project "$project" 'temp = "-t";' 'output = "-o";' 'lib = "-runtime.a";'
cp -- "$runtime_library" "$project/-runtime.a"
(cd "$project" && "$kesl" p.kslproj > kesl_output 2>&1) || fail "leading '-' output: $(cat "$project/kesl_output")"
expect_program "$project" "./-o/prog"
# Nor do a temp folder and a library that start with '@' reach them as response files,
# whose text gcc would read as more options: here t/ and rt.a hold options that break
# the build.
project="$work/at_sign"
make_project "$project" 'temp = "@t";' 'output = "@o";' 'lib = "@rt.a";'
cp -- "$runtime_library" "$project/@rt.a"
printf -- '-Wl,--no-such-option\n' > "$project/rt.a"
mkdir "$project/o"
printf -- '-Wl,--no-such-option\n' > "$project/o/prog"
for unit in a.kesl b.kesl main.kesl kesl_runtime.kesl _typeinfo; do
  mkdir -p "$project/t"
  printf -- '-DBROKEN=\n' > "$project/t/$unit.c"
  printf -- '-Wl,--no-such-option\n' > "$project/t/$unit.o"
done
(cd "$project" && "$kesl" p.kslproj > kesl_output 2>&1) || fail "leading '@': $(cat "$project/kesl_output")"
expect_program "$project" "./@o/prog"
# A short-form module in a subfolder is named "sub/c.kesl": its C file and object go to
# tmp/sub, which kesl and Ninja create.
project="$work/subfolder"
make_project "$project" 'temp = "t";'
mkdir -p "$project/sub"
mv "$project/b.kesl" "$project/sub/b.kesl"
sed 's#module = "b.kesl";#module = "sub/b.kesl";#' "$project/p.kslproj" > "$project/moved.kslproj"
(cd "$project" && "$kesl" moved.kslproj > kesl_output 2>&1) || fail "module in a subfolder: $(cat "$project/kesl_output")"
expect_program "$project" "./out/prog"
[ -f "$project/t/sub/b.kesl.c" ] || fail "module in a subfolder: no C file in t/sub"
# A module whose name starts with '-' in a project whose temp folder is "." reaches the
# compile and the link as a path, not an option.
project="$work/dash_module"
make_project "$project" 'temp = ".";'
mv "$project/b.kesl" "$project/-b.kesl"
sed 's#module = "b.kesl";#module = "-b.kesl";#' "$project/p.kslproj" > "$project/dash.kslproj"
(cd "$project" && "$kesl" dash.kslproj > kesl_output 2>&1) || fail "module '-b.kesl': $(cat "$project/kesl_output")"
expect_program "$project" "./out/prog"

# A build whose commands succeed without making the program is a failed build: on a
# fresh project, and after a good build whose options then change.
for fresh in yes no; do
  project="$work/no_program_$fresh"
  make_project "$project" 'build = debug;'
  if [ $fresh = no ]; then
    (cd "$project" && "$kesl" p.kslproj > kesl_output 2>&1) || fail "good build: $(cat "$project/kesl_output")"
  fi
  sed 's/build = debug;/build = debug; options_add = "; touch X #";/' "$project/p.kslproj" > "$project/touch.kslproj"
  (cd "$project" && "$kesl" touch.kslproj > kesl_output 2> kesl_errors)
  status=$?
  [ "$status" = 1 ] || fail "no program made (fresh $fresh): kesl exit status $status"
  grep -q "^ERROR: Compilation failed$" "$project/kesl_output" || fail "no program made: $(cat "$project/kesl_output")"
  grep -q "^kesl: the build .*out/prog" "$project/kesl_errors" || fail "no program made: $(cat "$project/kesl_errors")"
done

# expect_refused LABEL NAME LINE SETTING...: a project of that program name and with the
# settings is refused with the ERROR line, before anything is written.
expect_refused() {
  label=$1
  name=$2
  expected=$3
  shift 3
  project="$work/refused"
  rm -rf "$project"
  make_project "$project" 'build = debug;' "$@"
  sed -i "s#name = prog;#name = \"$name\";#" "$project/p.kslproj"
  (cd "$project" && "$kesl" p.kslproj > kesl_output 2>&1)
  status=$?
  [ "$status" = 1 ] || fail "$label: kesl exit status $status: $(cat "$project/kesl_output")"
  grep -qxF "$expected" "$project/kesl_output" || fail "$label: $(cat "$project/kesl_output")"
  [ -e "$project/tmp" ] && fail "$label: the refused build made its temp folder"
}
# A library dated in the future (a clock skew, an unpacked archive) is newer than any link:
# Ninja relinks on every run, and each build that linked is good.
project="$work/future_library"
make_project "$project" 'build = debug;'
cp "$runtime_library" "$project/rt.a"
sed -i 's#lib = "[^"]*";#lib = "rt.a";#' "$project/p.kslproj"
touch -d '+1 day' "$project/rt.a"
for run in 1 2; do
  (cd "$project" && "$kesl" p.kslproj > kesl_output 2>&1) || fail "library in the future, run $run: $(cat "$project/kesl_output")"
  expect_program "$project" ./out/prog
done

# Emscripten reads an `@` in an embedded file's argument as SRC@DST: a file whose name holds
# one is packed at its own path all the same.
web_runtime="$(dirname "$runtime_library")/libkesl_runtime_wasm.a"
if command -v emcc > /dev/null && [ -f "$web_runtime" ]; then
  project="$work/web_embed"
  make_project "$project" 'build = debug;' 'embed = "d@x.txt";'
  sed -i "s#compiler = gcc;#compiler = emcc;#; s#lib = \"[^\"]*\";#lib = \"$web_runtime\";#" "$project/p.kslproj"
  echo data > "$project/d@x.txt"
  (cd "$project" && "$kesl" p.kslproj > kesl_output 2>&1) || fail "embedded d@x.txt: $(cat "$project/kesl_output")"
  grep -q "/d@x.txt" "$project/out/prog.wasm" || fail "embedded d@x.txt: the module holds no /d@x.txt"
else
  echo "note: no Emscripten here, the embedded file case is skipped"
fi

# With the output folder in the temp folder, a program named after a file of the build
# would overwrite it (the script or the build file while it runs, a C file, the lock);
# so would a script named after another one. A program of another name builds there.
for file in build.sh build.ninja a.kesl.c main.kesl.o _typeinfo.c .kesl-lock; do
  expect_refused "program named $file" "$file" \
    "ERROR: The program \"./tmp/../tmp/$file\" would overwrite \"tmp/$file\", a file of the build" \
    'output = "./tmp/../tmp";'
done
for file in build.ninja .kesl-lock a.kesl.c _typeinfo.o; do
  expect_refused "script named $file" prog \
    "ERROR: The batch file \"tmp/$file\" would overwrite \"tmp/$file\", another file of the build" \
    "batch_name = \"$file\";"
done
make_project "$work/program_in_temp" 'build = debug;' 'output = "./tmp/../tmp";'
(cd "$work/program_in_temp" && "$kesl" p.kslproj > kesl_output 2>&1) ||
  fail "program in the temp folder: $(cat "$work/program_in_temp/kesl_output")"
expect_program "$work/program_in_temp" ./tmp/prog

# Empty temp and output folders are the folder kesl runs in: everything it writes lands
# in the project folder. Run as root, the test drops to the user nobody for this step, so
# that a kesl that joined the empty folder as "/" could not write at the root.
project="$work/empty_folders"
make_project "$project" 'temp = "";' 'output = "";' 'build = debug;'
as_user=
if [ "$(id -u)" = 0 ]; then
  chmod -R a+rwX "$project"
  chmod a+x "$work"
  as_user="setpriv --reuid=65534 --regid=65534 --clear-groups"
fi
(cd "$project" && $as_user "$kesl" p.kslproj > kesl_output 2>&1) || fail "empty folders: $(cat "$project/kesl_output")"
expect_program "$project" "./prog"
for file in a.kesl.c _typeinfo.c build.sh build.ninja; do
  [ -f "$project/$file" ] || fail "empty folders: no $file in the project folder"
done
echo "failures and paths: all steps passed"
