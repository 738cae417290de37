#!/usr/bin/env python3
"""Runs the fenced code blocks of one markdown page so that nothing it shows goes stale.

    doc_blocks.py --kesl KESL --runtime-dir DIR --runtime-lib LIB --source-dir SRC
                  --scratch DIR PAGE.md

Blocks carry attributes after the language word of their info string:

  kesl program=NAME [file=F] [library]   a module of program NAME (default file
                                 main.kesl); `library` lists the library modules
                                 (kesl_text.kesl, kesl_arrays.kesl) in its project
  kslproj project=NAME           the project file of NAME (else one is written)
  text output=NAME [exit=N] [nofinalnewline]   NAME's exact standard output
  text input=NAME                NAME's standard input
  text errors=NAME               NAME's exact standard error (else it must be empty)
  text compiler=NAME [exit=N]    kesl's exact standard output for NAME; without an
                                 output block NAME must fail to compile (exit 1)
  sh                             commands, run in order in the scratch tree
  sh free_port=N                 N is a server's port as users would type it (distcc's
                                 3632): the test puts a port the kernel chose in its place,
                                 the same one in every block of the page, so that a server
                                 already running on the machine does not matter
  sh private_tmp                 /tmp/ stands for a folder of the scratch tree that anyone
                                 may write (a server dropping its privileges writes there);
                                 processes named by its *.pid files are stopped at the end
  sh ci                          a command the test command itself runs: checked
                                 against scripts/test.sh and .ci/run, not run here
  sh install, kslproj install    run by the install test, not here
  text stdout [nofinalnewline]   the exact standard output of the sh block before it

The scratch tree is laid out like a clone: SCRATCH/kesl_runtime, SCRATCH/build/{bin,lib}
(with every --library beside the runtime), the source tree's examples/, demo/, docs/ and
game/, and one folder per program under SCRATCH/docs-programs/NAME. Every failure names the page, the block's line and a diff.
"""
import argparse
import difflib
import os
import re
import shutil
import signal
import socket
import subprocess
import sys

FENCE = re.compile(r"^(\s*)(`{3,})(.*)$")


class Block:
    def __init__(self, line, language, flags, attributes, text):
        self.line = line
        self.language = language
        self.flags = flags
        self.attributes = attributes
        self.text = text


def parse_blocks(path):
    """Every fenced block of the page with its 1-based opening line."""
    blocks = []
    with open(path, encoding="utf-8") as page:
        lines = page.read().split("\n")
    index = 0
    while index < len(lines):
        match = FENCE.match(lines[index])
        if not match:
            index += 1
            continue
        indent, fence, info = match.groups()
        words = info.split()
        language = words[0] if words else ""
        flags = set()
        attributes = {}
        for word in words[1:]:
            if "=" in word:
                key, value = word.split("=", 1)
                attributes[key] = value
            else:
                flags.add(word)
        body = []
        index += 1
        opening = index
        while index < len(lines):
            line = lines[index]
            if line.strip().startswith(fence) and line.strip().strip("`") == "":
                break
            body.append(line[len(indent):] if line.startswith(indent) else line.lstrip())
            index += 1
        else:
            raise SystemExit(f"{path}:{opening}: unterminated code block")
        text = "\n".join(body) + "\n" if body else ""
        blocks.append(Block(opening, language, flags, attributes, text))
        index += 1
    return blocks


class Failures:
    def __init__(self, page):
        self.page = page
        self.count = 0

    def report(self, block, message, expected=None, actual=None):
        self.count += 1
        print(f"{self.page}:{block.line}: {message}")
        if expected is not None:
            diff = difflib.unified_diff(expected.splitlines(True), actual.splitlines(True),
                                        "expected", "actual")
            sys.stdout.writelines(line if line.endswith("\n") else line + "\\ no line feed\n"
                                  for line in diff)


def normalise_addresses(text):
    """Leak reports list blocks by address; addresses change from run to run, so they are
    masked and each run of block lines is sorted. An assertion report at a line of the
    runtime's own sources (a library native's check) shows that line as LINE (on standard
    error, a backtrace frame there too)."""
    text = re.sub(r"(?m)^(File: kesl_runtime[a-z_]*\.cpp\nLine: )[0-9]+$", r"\1LINE", text)
    lines = re.sub(r"0x[0-9a-f]{8}", "0xADDR", text).split("\n")
    result, run = [], []
    for line in lines:
        if line.startswith("0xADDR "):
            run.append(line)
            continue
        result.extend(sorted(run))
        run = []
        result.append(line)
    result.extend(sorted(run))
    return "\n".join(result)


def make_scratch(args):
    scratch = os.path.abspath(args.scratch)
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(os.path.join(scratch, "build", "bin"))
    os.makedirs(os.path.join(scratch, "build", "lib"))
    for state in ("ccache", "distcc"):  # see shell_environment
        os.makedirs(os.path.join(scratch, state))
    shutil.copytree(args.runtime_dir, os.path.join(scratch, "kesl_runtime"))
    shutil.copy(args.kesl, os.path.join(scratch, "build", "bin", "kesl"))
    shutil.copy(args.runtime_lib, os.path.join(scratch, "build", "lib", "libkesl_runtime.a"))
    for library in args.library:
        shutil.copy(library, os.path.join(scratch, "build", "lib", os.path.basename(library)))
    ignore = shutil.ignore_patterns("tmp", "out")
    for folder in ("examples", "demo", "docs", "game"):
        source = os.path.join(args.source_dir, folder)
        if os.path.isdir(source):
            shutil.copytree(source, os.path.join(scratch, folder), ignore=ignore)
    return scratch


LIBRARY_MODULES = ("kesl_text", "kesl_arrays")


def default_project(name, modules, library=False):
    lines = ["project {", f'  name = "{name}";']
    lines += [f'  module = "{module}";' for module in modules]
    lines += ['  module { name = "kesl_runtime.kesl"; '
              'source = "../../kesl_runtime/kesl_runtime.kesl"; }']
    if library:
        lines += [f'  module {{ name = {module}; source = "../../kesl_runtime/{module}.kesl"; }}'
                  for module in LIBRARY_MODULES]
    lines += [
              "  target_c {",
              '    kesl_runtime = "../../kesl_runtime";',
              "    compiler = gcc;",
              '    lib = "../../build/lib/libkesl_runtime.a";',
              "  }", "}"]
    return "\n".join(lines) + "\n"


def collect_programs(blocks, failures):
    programs = {}

    def program(name):
        return programs.setdefault(name, {"modules": {}, "project": None, "output": None,
                                          "input": None, "compiler": None, "errors": None,
                                          "first": None, "library": False})

    for block in blocks:
        kind = block.attributes
        if block.language == "kesl" and "program" in kind:
            entry = program(kind["program"])
            module = kind.get("file", "main.kesl")
            entry["modules"][module] = entry["modules"].get(module, "") + block.text
            entry["first"] = entry["first"] or block
            entry["library"] = entry["library"] or "library" in block.flags
        elif block.language == "kslproj" and "project" in kind:
            program(kind["project"])["project"] = block
        elif block.language == "text":
            for role in ("output", "input", "compiler", "errors"):
                if role in kind:
                    entry = program(kind[role])
                    if entry[role] is not None:
                        failures.report(block, f"a second {role} block for {kind[role]}")
                    entry[role] = block
    return programs


def check_program(name, entry, scratch, failures):
    first = entry["first"] or entry["output"] or entry["compiler"] or entry["project"]
    if not entry["modules"]:
        failures.report(first, f"no kesl program={name} block")
        return
    if entry["output"] is None and entry["compiler"] is None:
        failures.report(first, f"program {name} shows neither its output nor kesl's")
        return
    folder = os.path.join(scratch, "docs-programs", name)
    os.makedirs(folder, exist_ok=True)
    for module, text in entry["modules"].items():
        with open(os.path.join(folder, module), "w", encoding="utf-8") as source:
            source.write(text)
    project = entry["project"].text if entry["project"] else default_project(
        name, sorted(entry["modules"]), entry["library"])
    with open(os.path.join(folder, f"{name}.kslproj"), "w", encoding="utf-8") as file:
        file.write(project)

    compiled = subprocess.run(["kesl", f"{name}.kslproj"], cwd=folder, capture_output=True,
                              text=True, env=shell_environment(scratch))
    expect_compile = 0 if entry["output"] is not None else 1
    if entry["compiler"] is not None:
        expect_compile = int(entry["compiler"].attributes.get("exit", expect_compile))
        if compiled.stdout != entry["compiler"].text:
            failures.report(entry["compiler"], f"kesl's output for {name} differs",
                            entry["compiler"].text, compiled.stdout)
    if compiled.returncode != expect_compile:
        failures.report(first, f"kesl exit status {compiled.returncode} for {name}, "
                        f"expected {expect_compile}; ran 'kesl {name}.kslproj' in {folder}:\n"
                        f"{compiled.stdout}{compiled.stderr}")
        return
    if entry["output"] is None:
        return
    output = entry["output"]
    stdin = entry["input"].text if entry["input"] else ""
    ran = subprocess.run([os.path.join(folder, "out", name)], cwd=folder, input=stdin,
                         capture_output=True, text=True)
    expected = output.text
    if "nofinalnewline" in output.flags:
        expected = expected[:-1] if expected.endswith("\n") else expected
    actual = normalise_addresses(ran.stdout)
    if actual != expected:
        failures.report(output, f"standard output of {name} differs", expected, actual)
    expected_exit = int(output.attributes.get("exit", "0"))
    if ran.returncode != expected_exit:
        failures.report(output, f"{name} exited with {ran.returncode}, expected {expected_exit}")
    expected_errors = entry["errors"].text if entry["errors"] else ""
    actual_errors = re.sub(r"(?m)^(kesl:   #[0-9]+ .* at kesl_runtime[a-z_]*\.cpp:)[0-9]+$", r"\1LINE",
                           ran.stderr)
    if actual_errors != expected_errors:
        failures.report(entry["errors"] or output, f"standard error of {name} differs",
                        expected_errors, actual_errors)


def shell_environment(scratch):
    environment = dict(os.environ)
    environment["PATH"] = os.path.join(scratch, "build", "bin") + os.pathsep + environment["PATH"]
    # Caches and client state in the scratch tree, never in the home folder.
    environment["CCACHE_DIR"] = os.path.join(scratch, "ccache")
    environment["DISTCC_DIR"] = os.path.join(scratch, "distcc")
    return environment


def ci_commands(source_dir):
    """The command lines the test command runs, whitespace collapsed."""
    commands = set()
    for script in ("scripts/test.sh", ".ci/run"):
        path = os.path.join(source_dir, script)
        if not os.path.exists(path):
            continue
        with open(path, encoding="utf-8") as file:
            for line in file:
                line = line.strip()
                if line.startswith("exec "):
                    line = line[len("exec "):]
                if line.startswith("(") and line.endswith(")"):
                    line = line[1:-1]  # a subshell, so that its `cd` stays inside
                if line and not line.startswith("#"):
                    for command in line.split("&&"):
                        commands.add(" ".join(command.split()))
    return commands


def check_ci_block(block, commands, failures):
    for line in block.text.strip().split("\n"):
        for command in line.split("&&"):
            command = " ".join(command.split())
            if command and command not in commands:
                failures.report(block, f"'{command}' is not run by scripts/test.sh or .ci/run")


def free_port():
    """A port the kernel picked for a listening socket, closed again for the server to take."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Substitutions:
    """What a block's free_port and private_tmp attributes replace, fixed for the page."""

    def __init__(self, scratch):
        self.ports = {}
        self.tmp = os.path.join(scratch, "tmp")

    def apply(self, block):
        text = block.text
        wanted = block.attributes.get("free_port")
        if wanted:
            port = self.ports.setdefault(wanted, str(free_port()))
            text = re.sub(rf"\b{re.escape(wanted)}\b", port, text)
        if "private_tmp" in block.flags:
            os.makedirs(self.tmp, exist_ok=True)
            os.chmod(self.tmp, 0o1777)
            text = text.replace("/tmp/", self.tmp + "/")
        return text

    def stop_servers(self):
        """Stops what the page's blocks left running: every pid file in the private tmp."""
        if not os.path.isdir(self.tmp):
            return
        for name in os.listdir(self.tmp):
            if not name.endswith(".pid"):
                continue
            try:
                with open(os.path.join(self.tmp, name), encoding="utf-8") as file:
                    os.kill(int(file.read().strip()), signal.SIGTERM)
            except (ValueError, ProcessLookupError, PermissionError):
                pass


def run_shell_blocks(blocks, scratch, failures):
    """Runs the plain sh blocks in order; the working directory carries from one block to
    the next (as if typed in one terminal), starting at the top of the scratch tree."""
    cwd = scratch
    where = os.path.join(scratch, ".doc_blocks_cwd")
    substitutions = Substitutions(scratch)
    try:
        for position, block in enumerate(blocks):
            if block.language != "sh" or block.flags & {"ci", "install"}:
                continue
            text = substitutions.apply(block)
            script = f"set -e\n{text}\npwd > '{where}'\n"
            ran = subprocess.run(["sh", "-c", script], cwd=cwd, capture_output=True, text=True,
                                 env=shell_environment(scratch))
            if ran.returncode != 0:
                failures.report(block, f"command failed with status {ran.returncode}, "
                                f"in {cwd}:\n{indented(text)}output:\n"
                                f"{indented(ran.stdout + ran.stderr)}")
                return
            with open(where, encoding="utf-8") as file:
                cwd = file.read().strip()
            following = blocks[position + 1] if position + 1 < len(blocks) else None
            if (following is not None and following.language == "text"
                    and "stdout" in following.flags):
                expected = following.text
                if "nofinalnewline" in following.flags and expected.endswith("\n"):
                    expected = expected[:-1]
                if ran.stdout != expected:
                    failures.report(following, "command output differs", expected, ran.stdout)
    finally:
        substitutions.stop_servers()


def indented(text):
    return "".join(f"    {line}\n" for line in text.splitlines()) or "    (none)\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kesl", required=True)
    parser.add_argument("--runtime-dir", required=True)
    parser.add_argument("--runtime-lib", required=True)
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--scratch", required=True)
    parser.add_argument("--library", action="append", default=[],
                        help="a further library copied into SCRATCH/build/lib (repeatable)")
    parser.add_argument("page")
    args = parser.parse_args()

    blocks = parse_blocks(args.page)
    failures = Failures(args.page)
    scratch = make_scratch(args)
    for name, entry in collect_programs(blocks, failures).items():
        check_program(name, entry, scratch, failures)
    commands = ci_commands(args.source_dir)
    for block in blocks:
        if block.language == "sh" and "ci" in block.flags:
            check_ci_block(block, commands, failures)
    run_shell_blocks(blocks, scratch, failures)
    if failures.count:
        print(f"{failures.count} failure(s) in {args.page}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
