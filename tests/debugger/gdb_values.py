#!/usr/bin/env python3
"""gdb prints a kesl program's values in kesl terms, with the extension the runtime names.

    gdb_values.py --kesl KESL --runtime-dir DIR --runtime-lib LIB --work DIR PROGRAM_DIR

PROGRAM_DIR/main.kesl is built with `line_directives = yes;` and without optimisation,
then driven by a plain `gdb -batch -nx`: nothing loads the extension but gdb itself,
through the program's .debug_gdb_scripts entry. Each command's output must equal the
expected text exactly (code addresses masked). The same session is run again with
Python auto-loading turned off, and there every check that needs the extension must
fail: the texts below are the extension's, not gdb's own.
"""
import argparse
import re
import shutil
import subprocess
import sys
from pathlib import Path

from gdb_session import marked_lines, project_text

SEPARATOR = "@@@ "


def session(m):
    """(command, expected output, whether the text needs the extension), in order."""
    tick, move, values, send = m["tick"], m["move"], m["values"], m["send"]
    return [
        (f"break main.kesl:{tick}", f"Breakpoint 1 at ADDR: file main.kesl, line {tick}.\n", False),
        (f"break main.kesl:{values}", f"Breakpoint 2 at ADDR: file main.kesl, line {values}.\n", False),
        (f"break main.kesl:{move}", f"Breakpoint 3 at ADDR: file main.kesl, line {move}.\n", False),
        # In an automaton's step, reached by a send from main.
        ("run", None, False),
        ("print event", '$1 = Tick = {n = 2, why = "timer"}\n', True),
        ("print $this", '$2 = Elevator in step waiting (running) = {floor = 3, time = 0, name = "north"}\n', True),
        ("print $time", "$3 = 0\n", True),
        ("backtrace 2", f"#0  Elevator.auto() () at main.kesl:{tick}\n"
                        f"#1  ADDR in main(string[]) (args=string[0]) at main.kesl:{send}\n", True),
        # Every kind of local in main.
        ("continue", None, False),
        ("print count", "$4 = 7\n", False),
        ("print big", "$5 = 12345678900\n", False),
        ("print ratio", "$6 = 1.5\n", False),
        ("print ready", "$7 = true\n", True),
        ("print letter", "$8 = 'k'\n", True),
        ("print text", '$9 = "ledger"\n', True),
        ("print nothing", "$10 = null\n", True),
        ("print squares", "$11 = int[3] = {0, 1, 4}\n", True),
        ("print squares[2]", "$12 = 4\n", True),
        ("print words", '$13 = string[2] = {"alpha", "beta"}\n', True),
        ("print words[1]", '$14 = "beta"\n', True),
        ("print points", "$15 = Point[2] = {Point = {x = 0, y = 0}, Point = {x = 5, y = 0}}\n", True),
        ("print points[1].x", "$16 = 5\n", True),
        ("print label", '$17 = Label = {name = "box", note = null, at = Point = {x = 0, y = 0}}\n', True),
        ("print label.name", '$18 = "box"\n', True),
        ("print lift", '$19 = Elevator in step moving = {floor = 3, time = 2, name = "north"}\n', True),
        # gdb wraps the extension's refusal in its note about Python.
        ("print squares[3]", "Python Exception <class 'gdb.error'>: index 3 out of bounds for length 3\n"
                             "Error while executing Python code.\n", True),
        # A method: the receiver and its fields by their kesl names, even those that
        # name C library functions.
        ("continue", None, False),
        ("print $this", '$20 = Elevator in step moving = {floor = 3, time = 2, name = "north"}\n', True),
        ("print $floor", "$21 = 3\n", True),
        ("print $time", "$22 = 2\n", True),
        ("print $name", '$23 = "north"\n', True),
        ("print said", "$24 = null\n", True),
        ("backtrace 2", f"#0  Elevator.move(int, out string) (by=4, said=null) at main.kesl:{move}\n"
                        f"#1  ADDR in main(string[]) (args=string[0]) at main.kesl:{values}\n", True),
    ]


def run_gdb(program, steps, cwd, extension):
    arguments = ["gdb", "-batch", "-nx"]
    if not extension:
        arguments += ["-iex", "set auto-load python-scripts off"]
    arguments += ["-ex", "set style enabled off", "-ex", "set width 0", "-ex", "set filename-display basename"]
    for command, _, _ in steps:
        arguments += ["-ex", f"echo {SEPARATOR}{command}\\n", "-ex", command]
    ran = subprocess.run(arguments + [program], cwd=cwd, stdin=subprocess.DEVNULL,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return " ".join(arguments + [program]), ran.stdout


def mismatches(output, steps):
    """The steps whose output differs, with what was printed instead."""
    texts = {}
    for position, part in enumerate(output.split(SEPARATOR)[1:]):
        command, _, text = part.partition("\n")
        texts[position] = (command, re.sub(r"0x[0-9a-f]+", "ADDR", text))
    found = []
    for position, (command, expected, needs_extension) in enumerate(steps):
        got_command, text = texts.get(position, (None, ""))
        if got_command != command:
            found.append((position, f"no output section for `{command}`"))
        elif expected is not None and text != expected:
            found.append((position, f"`{command}`: expected {expected!r}, got {text!r}"))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program_dir", type=Path)
    parser.add_argument("--kesl", required=True)
    parser.add_argument("--runtime-dir", required=True)
    parser.add_argument("--runtime-lib", required=True)
    parser.add_argument("--work", required=True, type=Path)
    options = parser.parse_args()

    kesl = str(Path(options.kesl).resolve())
    work = options.work.resolve()
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    shutil.copy(options.program_dir / "main.kesl", work)
    (work / "program.kslproj").write_text(project_text(str(Path(options.runtime_dir).resolve()),
                                                       str(Path(options.runtime_lib).resolve())))
    built = subprocess.run([kesl, "program.kslproj"], cwd=work, capture_output=True, text=True)
    if built.returncode != 0:
        print(f"kesl failed:\n{built.stdout}{built.stderr}")
        return 1
    steps = session(marked_lines(work / "main.kesl"))
    program = str(work / "out" / "program")

    command, output = run_gdb(program, steps, work, extension=True)
    failures = mismatches(output, steps)
    for _, message in failures:
        print(message)
    if failures:
        print(f"{len(failures)} mismatch(es) with the extension; the command:\n{command}\nits output:\n{output}")
        return 1

    # Without the extension every check that needs it must fail, and no other.
    command, output = run_gdb(program, steps, work, extension=False)
    failed = {position for position, _ in mismatches(output, steps)}
    wrong = [steps[p][0] for p in range(len(steps)) if (p in failed) != steps[p][2]]
    if wrong:
        print(f"without the extension these checks went the wrong way: {wrong}\n"
              f"the command:\n{command}\nits output:\n{output}")
        return 1
    print(f"{len(steps)} checks pass with the extension; without it the {len(failed)} that need it fail")
    return 0


if __name__ == "__main__":
    sys.exit(main())
