#!/bin/sh
# include_graph_test.sh SCRIPT WORK_DIR: runs include_graph.py on small compiler trees,
# each one case: the files (folder/file:included path ...), the exit status and a line
# the output must hold.
set -u
script=$1
work=$2
failed=0

# check NAME STATUS EXPECTED_LINE FILE:INCLUDE...
check() {
  name=$1 status=$2 expected=$3
  shift 3
  tree=$work/$name
  rm -rf "$tree"
  for entry in "$@"; do
    file=${entry%%:*} included=${entry#*:}
    mkdir -p "$tree/compiler/$(dirname "$file")"
    [ -n "$included" ] && echo "#include \"$included\"" >> "$tree/compiler/$file"
    touch "$tree/compiler/$file"
  done
  output=$(python3 "$script" "$tree" 2>&1)
  actual=$?
  if [ "$actual" != "$status" ] || ! printf '%s\n' "$output" | grep -qxF "$expected"; then
    echo "FAIL $name: status $actual (expected $status), output:"
    printf '%s\n' "$output"
    failed=1
  fi
}

check one_way 0 "backend -> semantic: 2" \
  frontend/a.cpp:semantic/m.h backend/b.cpp:semantic/m.h backend/c.cpp:semantic/n.h \
  driver/d.cpp:backend/b.h semantic/m.h:semantic/n.h semantic/n.h:
check sibling_and_generated 0 "frontend -> semantic: 1" \
  frontend/a.cpp:tables.h frontend/b.cpp:semantic/m.h semantic/m.cpp:m.h
check into_driver 1 "error: backend includes driver: only the driver and the programs above it may" \
  backend/b.cpp:driver/stages.h driver/stages.h:
check two_folder_cycle 1 "error: include cycle between folders: frontend -> semantic -> frontend" \
  semantic/model.h:frontend/node.h frontend/node.h:semantic/name_pool.h
check three_folder_cycle 1 "error: include cycle between folders: backend -> semantic -> frontend -> backend" \
  backend/b.h:semantic/m.h semantic/m.h:frontend/f.h frontend/f.h:backend/b.h
# Quoted includes resolve beside the including file first, as the compiler resolves them:
# a relative path into another stage's folder is an edge the stage's include path hides.
check relative_across_folders 1 \
  'error: semantic/node.cpp includes "../backend/c_naming.h", a file of backend reached by a relative path: name it by its folder' \
  semantic/node.cpp:../backend/c_naming.h backend/c_naming.h:
check relative_inside_folder 0 "frontend -> semantic: 1" \
  semantic/node.cpp:./node.h semantic/node.h: frontend/a.cpp:semantic/node.h
check relative_out_of_compiler 1 \
  'error: driver/main.cpp includes "../../outside.h", a file of outside compiler/ reached by a relative path: name it by its folder' \
  driver/main.cpp:../../outside.h ../outside.h:
check no_compiler_folder 2 "include_graph: no folder $work/no_compiler_folder/compiler"
exit $failed
