#!/bin/sh
# Installs the Debian packages the toolchain, its tests and the game need.
# Safe to run again: apt-get skips what is already installed.
set -e
need_root() { [ "$(id -u)" = 0 ] || { echo "setup.sh: run as root (installs Debian packages)"; exit 1; }; }

packages="cmake ninja-build g++ gcc-multilib g++-multilib clang clang-format libgtest-dev ccache distcc tcc libxxhash-dev"
# The debugger session test of programs built with line directives; the runtime's
# backtrace of a failing program reads the program's debug information with libdw
# (loaded when a program fails; the headers build the runtime).
debug_packages="gdb libdw-dev:i386 libelf-dev:i386"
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
# Another apt or dpkg run on the machine may hold the locks for a while: wait for it (up to
# ten minutes) rather than fail. apt-get install waits by itself with DPkg::Lock::Timeout;
# apt-get update does not honour it, so it is tried again while only the lock stops it.
update_package_lists() {
  tries=0
  until output=$(apt-get update -qq 2>&1); do
    tries=$((tries + 1))
    case $output in
      *"Could not get lock"*) [ "$tries" -lt 60 ] && sleep 10 && continue ;;
    esac
    echo "$output" >&2
    return 1
  done
  [ -z "$output" ] || echo "$output"
}
update_package_lists
apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=600 $missing
