#!/bin/sh
# distcc_build.sh KESL RUNTIME_DIR RUNTIME_LIBRARY WORK_DIR
#
# With `compiler_launcher = distcc;` the debug build's compiles go to the distcc servers
# named in DISTCC_HOSTS. Two servers run on this machine (loopback only, stopped on exit); local
# fallback is off, so the build can only succeed through them, and each server's log
# must show compile jobs.
set -u
kesl=$1
runtime_dir=$2
runtime_library=$3
work=$4
. "$(dirname "$0")/fixture.sh"
rm -rf "$work"
mkdir -p "$work"
chmod 777 "$work"

# A free port: the kernel's choice for a listening socket that is closed at once.
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
pids=""
trap 'for pid in $pids; do kill "$pid" 2>/dev/null; done' EXIT
hosts=""
for server in 1 2; do
  port=$(free_port)
  : > "$work/distccd$server.log"
  chmod 666 "$work/distccd$server.log"
  distccd --no-detach --daemon --user nobody --listen 127.0.0.1 --allow 127.0.0.1 --port "$port" \
    --log-file "$work/distccd$server.log" --log-level info &
  pids="$pids $!"
  hosts="$hosts 127.0.0.1:$port/4"
  i=0
  until python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 1)" 2>/dev/null; do
    i=$((i + 1))
    [ "$i" -lt 50 ] || fail "distccd on port $port did not start"
    sleep 0.1
  done
done

# Enough modules that both servers' slots are used. distcc keeps link-time optimised
# compiles local, so the debug build is the one it distributes.
project="$work/p"
make_project "$project" 'compiler_launcher = distcc;' 'build = debug;'
for n in 1 2 3 4 5 6 7 8 9 10 11 12; do
  printf 'int extra%d(int n) { return n + %d; }\n' "$n" "$n" > "$project/extra$n.kesl"
  sed -i "s/module = \"main.kesl\";/module = \"main.kesl\"; module = \"extra$n.kesl\";/" "$project/p.kslproj"
done
mkdir "$work/distcc_dir"
export DISTCC_HOSTS="${hosts# }" DISTCC_FALLBACK=0 DISTCC_DIR="$work/distcc_dir"
(cd "$project" && "$kesl" p.kslproj > kesl_output 2>&1) || fail "distcc build: $(cat "$project/kesl_output")"
expect_program "$project" ./out/prog
for server in 1 2; do
  jobs=$(grep -c 'COMPILE_OK' "$work/distccd$server.log")
  [ "$jobs" -gt 0 ] || fail "server $server compiled nothing: $(cat "$work/distccd$server.log")"
  echo "server $server: $jobs compile jobs"
done
