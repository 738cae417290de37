#!/usr/bin/env python3
"""install_test.py BUILD_DIR SOURCE_DIR: installs the build into a temporary
prefix and uses the installed toolchain alone, from folders outside the source tree.

1. The README's `sh install` blocks run in order, with /usr/local standing for the prefix:
   the first from a folder whose `build` is the build tree, the others from a folder
   holding the README's `kslproj install` project file and examples/hello's source.
2. Every installed example is compiled with the installed kesl from its installed folder
   (share/doc/kesl/examples/NAME), on the project file as installed, and run against its
   expected output.
3. The installed kesl-lsp answers `initialize` and `shutdown`, and exits with status 0.
No project file, build script or command may name the source or build tree.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from doc_blocks import parse_blocks  # noqa: E402

INSTALLED_PATHS = ("bin/kesl", "bin/kesl-lsp", "lib/libkesl_runtime.a",
                   "include/kesl/kesl_runtime.h", "share/kesl/kesl_runtime.kesl",
                   "share/kesl/kesl_text.kesl", "share/kesl/kesl_arrays.kesl",
                   "share/kesl/editors/neovim/kesl_lsp.lua", "share/kesl/editors/vim/syntax/kesl.vim",
                   "share/kesl/editors/vim/ftdetect/kesl.vim",
                   "share/kesl/editors/vscode/package.json", "share/kesl/editors/vscode/extension.js",
                   "share/doc/kesl/README.md", "share/doc/kesl/guide.md")


def fail(message):
    print(message)
    sys.exit(1)


def run(command, cwd, env, stdin=""):
    return subprocess.run(command, cwd=cwd, env=env, input=stdin, capture_output=True, text=True,
                          shell=isinstance(command, str))


def lsp_message(body):
    data = json.dumps(body).encode()
    return b"Content-Length: %d\r\n\r\n" % len(data) + data


def read_lsp_messages(output):
    """The messages of a stream of Content-Length framed messages."""
    messages = []
    while output:
        header, _, rest = output.partition(b"\r\n\r\n")
        length = int(re.search(rb"Content-Length: *(\d+)", header).group(1))
        messages.append(json.loads(rest[:length]))
        output = rest[length:]
    return messages


def check_language_server(prefix, work, env):
    """The installed server answers initialize, then shutdown, and exits with status 0."""
    requests = b"".join(lsp_message(m) for m in (
        {"jsonrpc": "2.0", "id": 1, "method": "initialize",
         "params": {"processId": None, "rootUri": None, "capabilities": {}}},
        {"jsonrpc": "2.0", "method": "initialized", "params": {}},
        {"jsonrpc": "2.0", "id": 2, "method": "shutdown"},
        {"jsonrpc": "2.0", "method": "exit"}))
    command = [os.path.join(prefix, "bin", "kesl-lsp")]
    ran = subprocess.run(command, cwd=work, env=env, input=requests, capture_output=True, timeout=60)
    try:
        answers = {m.get("id"): m for m in read_lsp_messages(ran.stdout) if "id" in m}
    except (AttributeError, ValueError) as error:
        fail(f"{command[0]}: unreadable answer ({error}):\n{ran.stdout!r}\n{ran.stderr!r}")
    capabilities = answers.get(1, {}).get("result", {}).get("capabilities")
    if ran.returncode != 0 or not capabilities or 2 not in answers:
        fail(f"{command[0]} (initialize, shutdown, exit): exit {ran.returncode}, answered:\n"
             f"{ran.stdout!r}\nstandard error:\n{ran.stderr.decode(errors='replace')}")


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

    examples = os.path.join(prefix, "share", "doc", "kesl", "examples")
    names = sorted(name for name in os.listdir(os.path.join(source, "examples"))
                   if os.path.isdir(os.path.join(source, "examples", name)))
    for name in names:
        folder = os.path.join(examples, name)
        project_path = os.path.join(folder, f"{name}.kslproj")
        if not os.path.exists(project_path):
            fail(f"example {name} is not installed with its project file ({project_path})")
        with open(project_path, encoding="utf-8") as file:
            check_no_tree_paths(file.read(), f"installed {name}.kslproj", trees)
        compiled = run(["kesl", f"{name}.kslproj"], folder, env)
        if compiled.returncode != 0:
            fail(f"{name}: 'kesl {name}.kslproj' in {folder} failed:\n{compiled.stdout}{compiled.stderr}")
        with open(os.path.join(folder, "tmp", "build.sh"), encoding="utf-8") as file:
            check_no_tree_paths(file.read(), f"{name}'s build script", trees)
        stdin = ""
        if os.path.exists(os.path.join(folder, "input")):
            with open(os.path.join(folder, "input"), encoding="utf-8") as file:
                stdin = file.read()
        ran = run([os.path.join(folder, "out", name)], folder, env, stdin)
        with open(os.path.join(folder, "expected_output"), encoding="utf-8") as file:
            expected = file.read()
        if ran.stdout != expected or ran.returncode != 0:
            fail(f"{name} built in {folder}: exit {ran.returncode}, printed:\n{ran.stdout}")
    check_language_server(prefix, work, env)
    print(f"installed into {prefix}; README's project and every installed example built and "
          "ran from its folder; kesl-lsp answered initialize")


if __name__ == "__main__":
    main()
