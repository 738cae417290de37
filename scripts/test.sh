#!/bin/sh
# Installs what is missing, builds everything and runs every test, warnings counted as
# errors. Then builds the compiler and the tests of its stages again with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer (build-sanitize) and runs those tests
# and every golden and run case through the sanitized kesl: any sanitizer report fails.
set -e
cd "$(dirname "$0")/.."
# The README's first command as it stands: build the toolchain, compile the demo, run it.
(sh scripts/setup.sh && cmake -S . -B build -G Ninja && cmake --build build && cd demo && ../build/bin/kesl demo.kslproj && ./out/demo)
echo
cmake -S . -B build -G Ninja -DKESL_WERROR=ON
cmake --build build
ctest --test-dir build --output-on-failure -j"$(nproc)"

CC=clang CXX=clang++ cmake -S . -B build-sanitize -G Ninja -DKESL_SANITIZE=ON -DKESL_WERROR=ON
cmake --build build-sanitize --target compiler_checks
ctest --test-dir build-sanitize --output-on-failure -j"$(nproc)" -L compiler
