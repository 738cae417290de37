#!/bin/sh
# build_one.sh BUILD_DIR SOURCE.kesl OUT_DIR NAME [OPTIONS [CODEGEN]]: compiles one
# kesl program with the gcc preset (OPTIONS, when not empty, replaces its flags) into
# OUT_DIR/NAME; CODEGEN (standard or fast) is the project's codegen setting.
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
source=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
out=$3
name=$4
options=${5:-}
codegen=${6:-standard}
mkdir -p "$out/$name.tmp"
out=$(cd "$out" && pwd)
project=$out/$name.tmp/project.kslproj
{
  echo "project {"
  echo "  name = $name;"
  echo "  module { name = $name; source = \"$source\"; }"
  echo "  module { name = \"kesl_runtime.kesl\"; source = \"$here/../../kesl_runtime/kesl_runtime.kesl\"; }"
  echo "  target_c {"
  echo "    temp = \"$out/$name.tmp\";"
  echo "    output = \"$out\";"
  echo "    kesl_runtime = \"$here/../../kesl_runtime\";"
  echo "    compiler = gcc;"
  echo "    codegen = $codegen;"
  [ -n "$options" ] && echo "    options = \"$options\";"
  echo "    lib = \"$build/lib/libkesl_runtime.a\";"
  echo "  }"
  echo "}"
} > "$project"
"$build/bin/kesl" "$project" > "$out/$name.tmp/kesl_output" 2>&1 || { cat "$out/$name.tmp/kesl_output"; exit 1; }
