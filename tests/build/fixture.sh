# Sourced by the build tests: make_project DIR writes a project of three small modules
# plus the runtime's module into DIR, against a copy of the runtime headers in DIR/rt,
# with the target_c lines given after DIR (one per argument). The program prints 41.
make_project() {
  dir=$1
  shift
  mkdir -p "$dir"
  cp -R "$runtime_dir" "$dir/rt"
  printf 'int twice(int n) { return n * 2; }\n' > "$dir/a.kesl"
  printf 'int plus(int n) { return n + 1; }\n' > "$dir/b.kesl"
  printf 'int main(string[] args) { println(plus(twice(20))); return 0; }\n' > "$dir/main.kesl"
  {
    echo 'project {'
    echo '  name = prog;'
    echo '  module = "a.kesl"; module = "b.kesl"; module = "main.kesl";'
    echo '  module { name = "kesl_runtime.kesl"; source = "rt/kesl_runtime.kesl"; }'
    echo '  target_c {'
    echo '    kesl_runtime = "rt";'
    echo '    compiler = gcc;'
    for line in "$@"; do printf '    %s\n' "$line"; done
    echo "    lib = \"$runtime_library\";"
    echo '  }'
    echo '}'
  } > "$dir/p.kslproj"
}

fail() {
  echo "FAIL: $*"
  exit 1
}

# expect_program DIR PATH: the built program prints 41 and exits 0.
expect_program() {
  output=$(cd "$1" && "$2") || fail "$2 exited with $?"
  [ "$output" = 41 ] || fail "$2 printed '$output'"
}
