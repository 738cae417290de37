#!/bin/sh
# check_format.sh SOURCE_DIR: every C and C++ file of the tree is as clang-format writes it
# (.clang-format at the top; generated-C expectations and runtime cases opt out).
set -eu
cd "$1"
git ls-files '*.cpp' '*.h' '*.c' '*.hpp' | xargs clang-format --dry-run --Werror
