#!/usr/bin/env python3
"""install_test.py BUILD_DIR SOURCE_DIR: installs the build into a temporary
prefix and uses the installed toolchain alone, from folders outside the source tree.

1. The README's `sh install` blocks run in order, with /usr/local standing for the prefix:
   the first from a folder whose `build` is the build tree, the others from a folder
   holding the README's `kslproj install` project file and examples/hello's source.
2. Every example is copied outside the tree, its project file rewritten to point into the
   prefix, compiled with the installed kesl and run against its expected output.
No project file, build script or command may name the source or build tree.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from doc_blocks import parse_blocks  # noqa: E402

INSTALLED_PATHS = ("bin/kesl", "lib/libkesl_runtime.a", "include/kesl/kesl_runtime.h",
                   "share/kesl/kesl_runtime.kesl", "share/kesl/kesl_text.kesl",
                   "share/kesl/kesl_arrays.kesl", "share/doc/kesl/README.md",
                   "share/doc/kesl/guide.md")


def fail(message):
    print(message)
    sys.exit(1)


def run(command, cwd, env, stdin=""):
    return subprocess.run(command, cwd=cwd, env=env, input=stdin, capture_output=True, text=True,
                          shell=isinstance(command, str))


def for_prefix(project, prefix):
    """An example's project with its clone-relative paths moved into the prefix."""
    modules_moved = re.sub(r"\.\./\.\./kesl_runtime/(\w+\.kesl)", lambda m: f"{prefix}/share/kesl/{m.group(1)}",
                           project)
    return (modules_moved.replace("../../kesl_runtime", f"{prefix}/include/kesl")
                   .replace("../../build/lib", f"{prefix}/lib"))


def check_no_tree_paths(text, where, trees):
    for tree in trees:
        if tree in text:
            fail(f"{where} names {tree}:\n{text}")


def main():
    build, source = (os.path.abspath(p) for p in sys.argv[1:3])
    with tempfile.TemporaryDirectory(prefix="kesl_install_") as work:
        check_install(build, source, work)


def check_install(build, source, work):
    prefix = os.path.join(work, "prefix")
    trees = (source, build)
    # Only the installed kesl may be found on PATH.
    env = dict(os.environ)
    env["PATH"] = os.path.join(prefix, "bin") + os.pathsep + "/usr/bin:/bin"

    blocks = [b for b in parse_blocks(os.path.join(source, "README.md")) if "install" in b.flags]
    commands = [b.text.replace("/usr/local", prefix) for b in blocks if b.language == "sh"]
    projects = [b.text.replace("/usr/local", prefix) for b in blocks if b.language == "kslproj"]
    if len(commands) < 2 or len(projects) != 1:
        fail("README.md must show the install command, one kslproj install project file "
             "and the commands that build it")

    top = os.path.join(work, "top")
    os.makedirs(top)
    os.symlink(build, os.path.join(top, "build"))
    ran = run(commands[0], top, env)
    if ran.returncode != 0:
        fail(f"install failed:\n{ran.stdout}{ran.stderr}")
    for path in INSTALLED_PATHS:
        if not os.path.exists(os.path.join(prefix, path)):
            fail(f"not installed: {path}")

    hello = os.path.join(work, "hello")
    os.makedirs(hello)
    shutil.copy(os.path.join(source, "examples", "hello", "hello.kesl"), hello)
    with open(os.path.join(hello, "hello.kslproj"), "w", encoding="utf-8") as file:
        file.write(projects[0])
    check_no_tree_paths(projects[0], "README's installed project", trees)
    for command in commands[1:]:
        check_no_tree_paths(command, "README's install command", trees)
        ran = run(command, hello, env)
        if ran.returncode != 0:
            fail(f"'{command.strip()}' failed:\n{ran.stdout}{ran.stderr}")
    with open(os.path.join(source, "examples", "hello", "expected_output"), encoding="utf-8") as file:
        if not ran.stdout.endswith("2 success, 0 errors\n" + file.read()):
            fail(f"hello built against the prefix printed:\n{ran.stdout}")

    examples = os.path.join(source, "examples")
    for name in sorted(os.listdir(examples)):
        folder = os.path.join(examples, name)
        if not os.path.isdir(folder):
            continue
        copy = os.path.join(work, "examples", name)
        shutil.copytree(folder, copy, ignore=shutil.ignore_patterns("tmp", "out"))
        project_path = os.path.join(copy, f"{name}.kslproj")
        with open(project_path, encoding="utf-8") as file:
            project = for_prefix(file.read(), prefix)
        with open(project_path, "w", encoding="utf-8") as file:
            file.write(project)
        check_no_tree_paths(project, f"{name}.kslproj", trees)
        compiled = run(["kesl", f"{name}.kslproj"], copy, env)
        if compiled.returncode != 0:
            fail(f"{name}: kesl failed:\n{compiled.stdout}{compiled.stderr}")
        with open(os.path.join(copy, "tmp", "build.sh"), encoding="utf-8") as file:
            check_no_tree_paths(file.read(), f"{name}'s build script", trees)
        stdin = ""
        if os.path.exists(os.path.join(copy, "input")):
            with open(os.path.join(copy, "input"), encoding="utf-8") as file:
                stdin = file.read()
        ran = run([os.path.join(copy, "out", name)], copy, env, stdin)
        with open(os.path.join(copy, "expected_output"), encoding="utf-8") as file:
            expected = file.read()
        if ran.stdout != expected or ran.returncode != 0:
            fail(f"{name} against the prefix: exit {ran.returncode}, printed:\n{ran.stdout}")
    print(f"installed into {prefix}; README's project and every example built and ran")


if __name__ == "__main__":
    main()
