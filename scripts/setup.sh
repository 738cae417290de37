#!/bin/sh
# Installs the Debian packages the toolchain, its tests and the game need.
# Safe to run again: apt-get skips what is already installed.
set -e
need_root() { [ "$(id -u)" = 0 ] || { echo "setup.sh: run as root (installs Debian packages)"; exit 1; }; }

packages="cmake ninja-build g++ gcc-multilib g++-multilib clang clang-format libgtest-dev ccache distcc tcc"
# The debugger session test of programs built with line directives.
debug_packages="gdb"
# The language server and its real-editor test.
editor_packages="nlohmann-json3-dev neovim"
game_packages="libsdl2-dev:i386 libgl-dev:i386 libgl1-mesa-dri:i386 xvfb xdotool imagemagick"
# Instruction counts of the benchmarks (bench/codegen/run.sh): valgrind needs the 32-bit
# C library's symbols to run the 32-bit programs.
bench_packages="valgrind libc6-dbg:i386"
# The web target: Emscripten (its JavaScript optimiser needs node-acorn) and the headless
# browser of the game's page test.
web_packages="emscripten node-acorn chromium"

missing=""
for p in $packages $debug_packages $editor_packages $game_packages $bench_packages $web_packages; do
  dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
# The VS Code extension's tests run under node and install their packages with npm; a
# machine whose node came with its own npm keeps it.
command -v npm >/dev/null 2>&1 || missing="$missing nodejs npm"
[ -z "$missing" ] && exit 0
need_root
export DEBIAN_FRONTEND=noninteractive
dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
apt-get update -qq
apt-get install -y -qq --no-install-recommends $missing
