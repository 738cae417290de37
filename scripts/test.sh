#!/bin/sh
# Installs what is missing, builds everything and runs every test, warnings counted as
# errors. Then builds the compiler and the tests of its stages again with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer (build-sanitize) and runs those tests
# and every golden and run case through the sanitized kesl: any sanitizer report fails.
#
# The tests build in folders of their own (build-test, build-sanitize): build/ stays as
# the README's first command configures it. Both halves run even when the first fails;
# the script then names what failed and exits with status 1.
set -e
cd "$(dirname "$0")/.."
# The README's first command as it stands: build the toolchain, compile the demo, run it.
(sh scripts/setup.sh && cmake -S . -B build -G Ninja && cmake --build build && cd demo && ../build/bin/kesl demo.kslproj && ./out/demo)
echo
set +e
failed=""

cmake -S . -B build-test -G Ninja -DKESL_WERROR=ON &&
  cmake --build build-test &&
  ctest --test-dir build-test --output-on-failure -j"$(nproc)" ||
  failed="$failed
  the build with warnings as errors and its tests (build-test)"

CC=clang CXX=clang++ cmake -S . -B build-sanitize -G Ninja -DKESL_SANITIZE=ON -DKESL_WERROR=ON &&
  cmake --build build-sanitize --target compiler_checks &&
  ctest --test-dir build-sanitize --output-on-failure -j"$(nproc)" -L compiler ||
  failed="$failed
  the sanitizer build and the compiler's tests under it (build-sanitize)"

if [ -n "$failed" ]; then
  echo "test.sh: failed:$failed"
  exit 1
fi
echo "test.sh: every test passed"
