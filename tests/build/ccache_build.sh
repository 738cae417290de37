#!/bin/sh
# ccache_build.sh KESL RUNTIME_DIR RUNTIME_LIBRARY WORK_DIR
#
# With `compiler_launcher = ccache;` a cleaned tree builds again from the cache: the
# second build's compiles are all cache hits, and the program still runs.
set -u
kesl=$1
runtime_dir=$2
runtime_library=$3
work=$4
. "$(dirname "$0")/fixture.sh"
rm -rf "$work"
mkdir -p "$work"
export CCACHE_DIR="$work/cache"
project="$work/p"
make_project "$project" 'compiler_launcher = ccache;'
(cd "$project" && "$kesl" p.kslproj > kesl_output 2>&1) || fail "first build: $(cat "$project/kesl_output")"
stat() { ccache --print-stats | awk -v key="$1" '$1 == key { print $2 }'; }
[ "$(stat cache_miss)" = 5 ] || fail "first build: $(stat cache_miss) misses, expected one per C file"
rm -rf "$project/tmp" "$project/out"
(cd "$project" && "$kesl" p.kslproj > kesl_output 2>&1) || fail "second build: $(cat "$project/kesl_output")"
hits=$(( $(stat direct_cache_hit) + $(stat preprocessed_cache_hit) ))
[ "$hits" = 5 ] || fail "second build: $hits hits, expected 5; $(ccache -s)"
[ "$(stat cache_miss)" = 5 ] || fail "second build missed the cache"
expect_program "$project" ./out/prog
echo "ccache: 5 misses, then 5 hits"
