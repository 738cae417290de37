#!/bin/sh
# odd_characters.sh KESL RUNTIME_DIR RUNTIME_LIBRARY WORK_DIR
#
# Every character a file name may hold that Ninja's dependency lists or its log cannot
# (a quote of either kind, | ; & * ? < > ^, a backquote, a backslash, a tab), and a few it
# can, in a module's name, in the temp folder and in the output folder: the project builds
# and runs, and a second build with nothing changed runs no command (Ninja's log stays as
# it was). A tab in the temp or output folder is the one exception the docs name: Ninja's
# log separates its fields by tabs, so that folder's outputs are built again each time.
set -u
kesl=$1
runtime_dir=$2
runtime_library=$3
work=$4
. "$(dirname "$0")/fixture.sh"
rm -rf "$work"
mkdir -p "$work"

tab=$(printf '\t')
# The characters, each spelt for a double-quoted project-file string (a backslash makes
# the next character literal).
number=0
for where in module temp output; do
  for c in '\"' "'" '|' ';' '&' '*' '?' '<' '>' '^' '`' '\\' "$tab" ' ' '$' '#' '%' ':' '!' '(' '='; do
    number=$((number + 1))
    [ "$c" = "$tab" ] && [ "$where" != module ] && continue
    name=$(printf '%s' "$c" | sed 's/^\\//')  # the character itself
    project="$work/$number"
    case $where in
      module)
        make_project "$project" 'build = debug;'
        mv "$project/b.kesl" "$project/b${name}x.kesl"
        { sed 's/ module = "b.kesl";//' "$project/p.kslproj" | sed '1q'
          printf '  module = "b\\%sx.kesl";\n' "$name"
          sed 's/ module = "b.kesl";//' "$project/p.kslproj" | sed '1d'; } > "$project/q.kslproj"
        mv "$project/q.kslproj" "$project/p.kslproj"
        program=./out/prog
        temp="$project/tmp"
        ;;
      temp)
        make_project "$project" 'build = debug;' "temp = \"t\\${name}x\";"
        program=./out/prog
        temp="$project/t${name}x"
        ;;
      output)
        make_project "$project" 'build = debug;' "output = \"o\\${name}x\";"
        program="./o${name}x/prog"
        temp="$project/tmp"
        ;;
    esac
    label="'$name' in the $where"
    (cd "$project" && "$kesl" p.kslproj > kesl_output 2>&1) || fail "$label: $(cat "$project/kesl_output")"
    expect_program "$project" "$program"
    cp "$temp/.ninja_log" "$project/log.before"
    (cd "$project" && "$kesl" p.kslproj > kesl_output 2>&1) || fail "$label, second build: $(cat "$project/kesl_output")"
    cmp -s "$temp/.ninja_log" "$project/log.before" ||
      fail "$label: the second build ran: $(diff "$project/log.before" "$temp/.ninja_log" | grep '^>' | cut -f 4 | tr '\n' ' ')"
    rm -rf "$project"
  done
done
echo "odd characters: every name built once"
