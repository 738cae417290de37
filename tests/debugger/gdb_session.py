#!/usr/bin/env python3
"""A gdb session on a program built with line directives speaks of kesl lines.

    gdb_session.py --kesl KESL --runtime-dir DIR --runtime-lib LIB --work DIR PROGRAM_DIR

PROGRAM_DIR/main.kesl is built with `line_directives = yes;` and without optimisation, then
driven by gdb in batch mode: breakpoints at .kesl lines, stepping into a function, printing
locals, listing source and backtraces must all name main.kesl and its lines. The lines are
found by their `// mark: NAME` comments.
"""
import argparse
import re
import shutil
import subprocess
import sys
from pathlib import Path

SEPARATOR = "@@@ "


def marked_lines(source):
    marks = {}
    for number, line in enumerate(source.read_text().split("\n"), start=1):
        match = re.search(r"// mark: (.+)$", line)
        if match:
            marks[match.group(1).strip()] = number
    return marks


def project_text(runtime_dir, runtime_lib):
    return "\n".join([
        "project {",
        "  name = program;",
        '  module = "main.kesl";',
        f'  module {{ name = kesl_runtime; source = "{runtime_dir}/kesl_runtime.kesl"; }}',
        "  target_c {",
        f'    kesl_runtime = "{runtime_dir}";',
        "    compiler = gcc;",
        '    options_add = "-O0";',
        "    line_directives = yes;",
        f'    lib = "{runtime_lib}";',
        "  }",
        "}", ""])


def session(m):
    """(gdb command, patterns its output must match), run in order in one session. gdb may
    name a file with its folder; the file and line must be the kesl ones."""
    square, product, call, add, add_call = m["square"], m["product"], m["call"], m["add"], m["add call"]
    at = r"at (?:\S*/)?main\.kesl:"
    return [
        (f"break main.kesl:{call}", [rf"Breakpoint 1 at 0x[0-9a-f]+: file (?:\S*/)?main\.kesl, line {call}\."]),
        ("run", [rf"Breakpoint 1, .* {at}{call}\n{call}\t    total = total \+ square\(i\);"]),
        ("print total", [r"^\$1 = 0$"]),
        ("step", [rf"\(n=2\) {at}{square}\n{square}\t  int result = n;"]),
        ("print n", [r"^\$2 = 2$"]),
        ("next", [rf"^{product}\t  result = result \* n;"]),
        ("print result", [r"^\$3 = 2$"]),
        ("backtrace", [rf"^#0 .*\(n=2\) {at}{product}$", rf"^#1 .* {at}{call}$"]),
        (f"list {square},{square}", [rf"^{square}\t  int result = n;"]),
        ("delete", []),
        (f"break main.kesl:{add}", [rf"Breakpoint 2 at 0x[0-9a-f]+: file (?:\S*/)?main\.kesl, line {add}\."]),
        ("continue", [rf"Breakpoint 2, .*amount=29\) {at}{add}\n"]),
        ("print amount", [r"^\$4 = 29$"]),
        ("backtrace", [rf"^#0 .* {at}{add}$", rf"^#1 .* {at}{add_call}$"]),
        ("delete", []),
        ("continue", [r"^29\n29\n", r"exited normally"]),
    ]


def run_gdb(program, steps, cwd):
    arguments = ["gdb", "-batch", "-nx", "-ex", "set style enabled off", "-ex", "set width 0"]
    for command, _ in steps:
        arguments += ["-ex", f"echo {SEPARATOR}{command}\\n", "-ex", command]
    ran = subprocess.run(arguments + [program], cwd=cwd, stdin=subprocess.DEVNULL,
                         capture_output=True, text=True)
    return ran.stdout + ran.stderr


def check_session(output, steps):
    """Each command's output (from its separator to the next) against its patterns."""
    sections = {}
    parts = output.split(SEPARATOR)
    for position, part in enumerate(parts[1:]):
        command, _, text = part.partition("\n")
        sections[position] = (command, text)
    failures = 0
    for position, (command, patterns) in enumerate(steps):
        got_command, text = sections.get(position, (None, ""))
        if got_command != command:
            print(f"no output section for `{command}`")
            failures += 1
            continue
        for pattern in patterns:
            if not re.search(pattern, text, re.MULTILINE):
                print(f"`{command}`: no match for {pattern!r} in:\n{text}")
                failures += 1
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program_dir", type=Path)
    parser.add_argument("--kesl", required=True)
    parser.add_argument("--runtime-dir", required=True)
    parser.add_argument("--runtime-lib", required=True)
    parser.add_argument("--work", required=True, type=Path)
    options = parser.parse_args()

    # kesl runs in the work folder: every path given is made absolute first.
    kesl = str(Path(options.kesl).resolve())
    runtime_dir = str(Path(options.runtime_dir).resolve())
    runtime_lib = str(Path(options.runtime_lib).resolve())
    work = options.work.resolve()
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    shutil.copy(options.program_dir / "main.kesl", work)
    (work / "program.kslproj").write_text(project_text(runtime_dir, runtime_lib))
    built = subprocess.run([kesl, "program.kslproj"], cwd=work, capture_output=True, text=True)
    if built.returncode != 0:
        print(f"kesl failed:\n{built.stdout}{built.stderr}")
        return 1
    steps = session(marked_lines(work / "main.kesl"))
    output = run_gdb(str(work / "out" / "program"), steps, work)
    failures = check_session(output, steps)
    if failures:
        print(f"{failures} mismatch(es); the whole session:\n{output}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
