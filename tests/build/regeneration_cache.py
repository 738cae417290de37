#!/usr/bin/env python3
"""The regeneration cache changes nothing kesl makes.

regeneration_cache.py KESL RUNTIME_DIR RUNTIME_LIBRARY

A small project of three modules goes through a table of edits. After each edit kesl runs
in the project's folder, whose temporary folder holds the last good run's files and
cache, and again from scratch in a fresh folder at the same path; what it prints, its
exit status and every file of the temporary folder (the cache's own file included) must
be the same. Where the table says how many modules the cached run reused, standard error
(KESL_CACHE_REPORT) must say so. Then the cache is damaged in several ways, and left by
another kesl program, and the run must still make what a run from scratch makes.
"""
import os
import shutil
import subprocess
import sys
import tempfile

KESL, RUNTIME_DIR, RUNTIME_LIBRARY = (os.path.abspath(a) for a in sys.argv[1:4])
CACHE = os.path.join("tmp", "__kesl_cache")

SOURCES = {
    "a.kesl": """struct Pair {
  int left;
  int right;
}
event Ping { int n; }
auto Counter {
  int total = 0;
  int peek() { return total; }
  step {
    on Ping { total = total + event.n; }
    relax step;
    total++;
  }
}
int scaled(int n) { return n * 3; }
string label(int n) { return n > 2 ? "big" : "small"; }
""",
    "b.kesl": """int combine(int n) {
  Pair p;
  p.left = scaled(n);
  p.right = n;
  Counter c = new Counter();
  send Ping(n) to c;
  return p.left + p.right + c.total + label(n).length + c.peek();
}
""",
    "main.kesl": """int main(string[] args) {
  println(combine(4) + scaled(1));
  return 0;
}
""",
}


def project_file(modules, target_lines=""):
    listed = "".join(f'  module = "{m}";\n' for m in modules)
    return (
        "project {\n  name = prog;\n" + listed +
        f'  module {{ name = "kesl_runtime.kesl"; source = "{RUNTIME_DIR}/kesl_runtime.kesl"; }}\n'
        f'  target_c {{ kesl_runtime = "{RUNTIME_DIR}"; lib = "{RUNTIME_LIBRARY}"; '
        f'exec = "true"; {target_lines} }}\n}}\n')


class PROJECT:
    def __init__(self):
        self.files = dict(SOURCES)
        self.modules = ["a.kesl", "b.kesl", "main.kesl"]
        self.target_lines = ""

    def replace(self, name, old, new):
        assert old in self.files[name], (name, old)
        self.files[name] = self.files[name].replace(old, new, 1)

    def write(self, folder):
        os.makedirs(folder, exist_ok=True)
        for name in os.listdir(folder):
            if name.endswith(".kesl"):
                os.remove(os.path.join(folder, name))
        for name, text in self.files.items():
            with open(os.path.join(folder, name), "w") as f:
                f.write(text)
        with open(os.path.join(folder, "p.kslproj"), "w") as f:
            f.write(project_file(self.modules, self.target_lines))


def rename_module(p, old, new):
    p.files[new] = p.files.pop(old)
    p.modules[p.modules.index(old)] = new


def remove_module(p, name):
    del p.files[name]
    p.modules.remove(name)


def add_module(p, name, text):
    p.files[name] = text
    p.modules.insert(0, name)


# (what changes, the edit, how many modules the cached run reuses or None). The edits
# follow each other; the project has four modules with the runtime's.
EDITS = [
    ("nothing yet", lambda p: None, None),
    ("nothing", lambda p: None, 4),
    ("a body of one module", lambda p: p.replace("a.kesl", "n * 3", "n * 4"), 3),
    ("a body of another", lambda p: p.replace("b.kesl", "p.right = n;", "p.right = n + 1;"), 3),
    ("a callee starts to print", lambda p: p.replace(
        "a.kesl", "{ return n * 4; }", '{ print(""); return n * 4; }'), 1),
    ("a callee starts to release", lambda p: p.replace(
        "a.kesl", '{ return n > 2', '{ int[] spare = new int[2]; return n > 2'), None),
    ("a callee stops printing", lambda p: p.replace("a.kesl", 'print(""); ', ""), None),
    ("a method starts to release", lambda p: p.replace(
        "a.kesl", "{ return total; }", '{ string s = "x"; return total + s.length; }'), 2),
    ("a comment", lambda p: p.replace("b.kesl", "int combine", "// combines\nint combine"), 0),
    ("a declaration error", lambda p: p.replace("a.kesl", "string label(int n)", "Missing label(int n)"),
     None),
    ("the declaration error mended", lambda p: p.replace(
        "a.kesl", "Missing label(int n)", "string label(int n)"), 4),
    ("a declaration", lambda p: (
        p.replace("a.kesl", "int scaled(int n)", "int scaled(int n, int k)"),
        p.replace("b.kesl", "scaled(n)", "scaled(n, 1)"),
        p.replace("main.kesl", "scaled(1)", "scaled(1, 2)")), 0),
    ("a field's initial value", lambda p: p.replace("a.kesl", "total = 0;", "total = 5;"), None),
    ("an automaton's relax stack", lambda p: p.replace(
        "a.kesl", "    relax step;\n    total++;",
        "    int saved = total; relax step;\n    total = total + saved;"), None),
    ("an added event", lambda p: p.replace("a.kesl", "event Ping", "event Added { int n; }\nevent Ping"),
     None),
    ("an added field", lambda p: p.replace("a.kesl", "  int right;\n", "  int right;\n  string note;\n"),
     None),
    ("a body after the field", lambda p: p.replace("b.kesl", "p.right = n + 1;", "p.right = n + 2;"),
     3),
    ("a setting", lambda p: setattr(p, "target_lines", "line_directives = yes;"), 0),
    ("a body with line directives", lambda p: p.replace("a.kesl", "n * 4", "n * 5"), 3),
    ("a module added", lambda p: add_module(p, "extra.kesl", "int extra(int n) { return n - 1; }\n"),
     0),
    ("a module renamed", lambda p: rename_module(p, "extra.kesl", "renamed.kesl"), 0),
    ("a module removed", lambda p: remove_module(p, "renamed.kesl"), 0),
    ("an error", lambda p: p.replace("b.kesl", "p.right = n + 2;", "p.right = missing;"), None),
    ("the error mended", lambda p: p.replace("b.kesl", "p.right = missing;", "p.right = n + 2;"), 4),
    ("nothing again", lambda p: None, 4),
]


def run_kesl(folder, program=KESL):
    env = dict(os.environ, KESL_CACHE_REPORT="1")
    done = subprocess.run([program, "p.kslproj"], cwd=folder, capture_output=True, env=env)
    return done


def folder_files(folder):
    files = {}
    temp = os.path.join(folder, "tmp")
    for root, _, names in os.walk(temp):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, temp)] = f.read()
    return files


def reused_count(stderr):
    for line in stderr.decode(errors="replace").splitlines():
        if "modules reused from the regeneration cache" in line:
            return int(line.split()[1])
    return None


failures = []


def fail(what, command, done, detail):
    failures.append(what)
    print(f"FAIL: {what}: {detail}\n  command: {' '.join(command)}\n"
          f"  stdout:\n{done.stdout.decode(errors='replace')}"
          f"  stderr:\n{done.stderr.decode(errors='replace')}")


def compare_with_scratch(what, work, project, cached, before, program=KESL):
    """Moves the cached folder aside, runs kesl from scratch at the same path, compares."""
    aside = work + ".cached"
    os.rename(work, aside)
    try:
        project.write(work)
        scratch = run_kesl(work, program)
        command = ["cd", work, "&&", program, "p.kslproj"]
        if (cached.stdout, cached.returncode) != (scratch.stdout, scratch.returncode):
            fail(what, command, cached,
                 f"status {cached.returncode} against {scratch.returncode} from scratch;"
                 f" scratch printed:\n{scratch.stdout.decode(errors='replace')}")
        mine, theirs = folder_files(aside), folder_files(work)
        if scratch.returncode != 0:
            # A failed compile writes nothing: the last good run's files stay as they were.
            theirs = before
        # kesl leaves the C file of a module no longer in the project, cache or not.
        current = {m + ".c" for m in project.modules} | {"kesl_runtime.kesl.c"}
        for name in sorted(set(mine) | set(theirs)):
            if name not in theirs and name.endswith(".kesl.c") and name not in current:
                continue
            if mine.get(name) != theirs.get(name):
                fail(what, command, cached, f"tmp/{name} differs from the run from scratch")
    finally:
        shutil.rmtree(work)
        os.rename(aside, work)


def make_other_kesl(path):
    """A copy of kesl that is another build as far as the cache can tell: its GNU build ID
    (the linker's hash of what it linked) differs, and so do its file's bytes."""
    with open(KESL, "rb") as f:
        program = bytearray(f.read())
    notes = subprocess.run(["readelf", "-n", KESL], capture_output=True, text=True).stdout
    for line in notes.splitlines():
        if "Build ID:" in line:
            build_id = bytes.fromhex(line.split()[-1])
            at = program.find(build_id)
            assert at >= 0, "the build ID is not in the file"
            program[at] ^= 0xFF
    program += b"another build"
    with open(path, "wb") as f:
        f.write(program)
    os.chmod(path, 0o755)


def main():
    with tempfile.TemporaryDirectory(prefix="kesl_regeneration_") as top:
        work = os.path.join(top, "project")
        project = PROJECT()
        for what, edit, expected_reuse in EDITS:
            edit(project)
            project.write(work)
            before = folder_files(work)
            cached = run_kesl(work)
            compare_with_scratch(what, work, project, cached, before)
            reused = reused_count(cached.stderr)
            if expected_reuse is not None and reused != expected_reuse:
                fail(what, ["cd", work, "&&", KESL, "p.kslproj"], cached,
                     f"reused {reused} modules, expected {expected_reuse}")

        # A damaged or foreign cache is never trusted: the run makes what a run from
        # scratch makes, and reuses nothing.
        cache = os.path.join(work, CACHE)
        with open(cache, "rb") as f:
            good = f.read()
        other_kesl = os.path.join(top, "other_kesl")
        make_other_kesl(other_kesl)

        def damage(mode):
            if mode == "deleted":
                os.remove(cache)
                return
            data = {
                "truncated": good[: len(good) // 2],
                "emptied": b"",
                "one byte changed": good[:-1] + bytes([good[-1] ^ 1]),
                "garbage": b"kesl regeneration cache 1\n" + b"\xff" * 64,
            }[mode]
            with open(cache, "wb") as f:
                f.write(data)

        project.replace("a.kesl", "n * 5", "n * 6")  # and a change, so that C must be written
        project.write(work)
        for mode in ["deleted", "truncated", "emptied", "one byte changed", "garbage"]:
            damage(mode)
            cached = run_kesl(work)
            compare_with_scratch(f"a cache {mode}", work, project, cached, None)
            if reused_count(cached.stderr) != 0:
                fail(f"a cache {mode}", [KESL], cached, "reused modules of a damaged cache")
            damage_free = run_kesl(work)  # the next run trusts the cache it wrote
            if reused_count(damage_free.stderr) != 4:
                fail(f"after a cache {mode}", [KESL], damage_free, "did not reuse the new cache")

        # A C file changed by hand is made again.
        with open(os.path.join(work, "tmp", "b.kesl.c"), "ab") as f:
            f.write(b"/* edited */\n")
        cached = run_kesl(work)
        compare_with_scratch("a C file edited by hand", work, project, cached, None)
        if reused_count(cached.stderr) != 3:
            fail("a C file edited by hand", [KESL], cached, "expected b.kesl alone written again")

        # So is the type information.
        with open(os.path.join(work, "tmp", "_typeinfo.c"), "ab") as f:
            f.write(b"/* edited */\n")
        cached = run_kesl(work)
        compare_with_scratch("_typeinfo.c edited by hand", work, project, cached, None)

        # A cache another kesl program left is not used.
        cached = run_kesl(work, other_kesl)
        if reused_count(cached.stderr) != 0:
            fail("a cache of another kesl", [other_kesl], cached, "reused modules")
        compare_with_scratch("a cache of another kesl", work, project, cached, None, other_kesl)
    if failures:
        print(f"{len(failures)} failed: {', '.join(failures)}")
        return 1
    print("the cached runs made what runs from scratch make")
    return 0


if __name__ == "__main__":
    sys.exit(main())
