#!/usr/bin/env python3
"""Runs one test case folder and compares what it produces with the folder's expected files.

    run_case.py --kesl KESL --work WORK_DIR [options] CASE_DIR

The kind of case follows from what the folder holds:

- `clone` (two lines: a project file relative to --source, the program relative to that
  project's folder): the project's folder is copied into WORK_DIR beside links to
  kesl_runtime/ and build/lib/, as in a clone of the repository, and kesl runs from there
  on the project's own paths. kesl's output (both streams) must equal
  `expected_compile_output` with exit status 0, and the program's standard output must
  equal `expected_output` byte for byte, with exit status 0.
- an example folder (it holds `<folder name>.kslproj`, under --source): built and run as a
  `clone` case of that project and `out/<folder name>`, with `input` (if present) as
  standard input; kesl's output is compared only when `expected_compile_output` exists.
- `args` (kesl's arguments, one per line) or `project.kslproj`: a compiler case. kesl runs
  in a copy of the folder; its standard output and exit status must equal
  `expected_output` and `expected_exit`. A `prepare` file is a shell script run in the copy
  first, for inputs a folder cannot hold (a FIFO, a huge sparse file). kesl must finish
  within COMPILER_CASE_SECONDS: an input it reads for ever fails the case, not the run.
- `expected_*.c` beside `main.kesl`: a generated-C case. main.kesl is compiled and each
  expected_<file> must equal the generated tmp/<file>; every generated C file must also
  pass gcc -m32's checks, so no expected file freezes C that gcc rejects.
- otherwise every *.kesl of the folder is a program: compiled with the gcc preset against
  --runtime-lib (after its `prepare` script, if any, which may write sources too large to
  keep), run with `input` (if present) as standard input, and compared on its
  normalised standard output with `expected_output` and on its exit status with
  `expected_exit` (0 when absent). --mode asan compiles the generated C under
  AddressSanitizer (--runtime-lib is then the runtime's sanitizer build); --mode tcc
  builds with the tcc preset instead of gcc's; --mode web builds with the emcc preset
  (--runtime-lib is then the runtime's wasm32 build) and runs the program's NAME.js under
  node. In web mode an example or `clone` case is built from its project file with the gcc
  preset and the runtime library swapped for the emcc preset and the wasm32 runtime.

A `library` file names library modules of --runtime-dir (one file name a line, e.g.
`kesl_text.kesl`) that the program's project lists beside the runtime's module.

The lines of a `target_settings` file (in a program or generated-C case) are added to the
project's target_c section, e.g. `line_directives = yes;`.

--line-directives runs a program case with `line_directives = yes;` added: the C must still
compile and the program behave the same, while the places its reports name are now kesl
lines. The File and Line of assertion reports and the places of leak report lines are
masked on both sides; the expected files are only read.

--codegen fast runs a program case with `codegen = fast;` added, which must not change
what the program does: the expected files are compared as they stand.

Standard error of kesl (compiler cases) and of the program (program cases) must equal
`expected_errors` after address masking, or be empty when that file is absent.

A failing program writes the kesl backtrace to standard error after its report. It is
compared only in the cases whose `expected_errors` holds one; the others run with
KESL_BACKTRACE=0, which leaves it out. It is compared in the plain mode (with and without
--line-directives) and left out, and taken off the expected text, in the others: the
frames of inlined calls that a failing call still falls in depend on what gcc inlines and
moves (AddressSanitizer's instrumentation and `codegen = fast;` change that), and tcc's
programs carry no DWARF. Under tcc the places and names that standard error takes from
the debug information (a send's event and automaton, the place of a post) are taken off
both sides as well.

--update (or KESL_UPDATE=1) rewrites the case's expected files from what was produced,
for review with git diff; the comparison is then skipped.
"""

import argparse
import difflib
import os
import re
import shlex
import shutil
import subprocess
import sys
from pathlib import Path

COMPILER_CASE_SECONDS = 60

# Like the release build (optimised across modules at the link), under AddressSanitizer.
ASAN_OPTIONS = "-m32 -msse2 -mfpmath=sse -fshort-wchar -fno-strict-aliasing -fwrapv -O1 -g -flto -fsanitize=address -fno-omit-frame-pointer"


class CASE_RESULT:
    """Collects the mismatches of one case; the case passes when there are none."""

    def __init__(self, case_dir, update):
        self.case_dir = case_dir
        self.update = update
        self.failed = False
        self.without_backtrace = False  # the program ran with KESL_BACKTRACE=0
        self.without_debug_information = False  # built by tcc or for the web: no DWARF read
        self.without_subscription_places = False

    def fail(self, message):
        print(message)
        self.failed = True

    def compare_text(self, expected_name, actual):
        """Compares bytes with the case's file `expected_name`, or rewrites it in update mode."""
        expected_path = self.case_dir / expected_name
        if self.update:
            write_if_changed(expected_path, actual)
            return
        expected = expected_path.read_bytes() if expected_path.exists() else None
        if expected is None:
            self.fail(f"missing {expected_name}")
        elif expected != actual:
            show_diff(expected_name, expected, actual)
            self.failed = True

    def compare_status(self, status, expected_status, always_written):
        """Exit status against `expected_exit`; in update mode the file is written when
        the case must have one or the status is not the default 0."""
        if self.update:
            if always_written or status != 0 or (self.case_dir / "expected_exit").exists():
                write_if_changed(self.case_dir / "expected_exit", f"{status}\n".encode())
            return
        if expected_status is None:
            self.fail("missing expected_exit")
        elif str(status) != expected_status:
            self.fail(f"exit status {status}, expected {expected_status}")

    def compare_errors(self, stream):
        """Standard error against `expected_errors`, or empty when that file is absent."""
        path = self.case_dir / "expected_errors"
        actual = mask_addresses(stream)
        if self.without_backtrace and not self.update:
            # The program ran with KESL_BACKTRACE=0: the expected backtrace is not compared.
            expected = BACKTRACE_BLOCK.sub(b"", path.read_bytes()) if path.exists() else None
            if self.without_debug_information and expected is not None:
                expected, actual = without_debug_names(expected), without_debug_names(actual)
            if self.without_subscription_places and expected is not None:
                expected, actual = SUBSCRIPTION_PLACES.sub(b"", expected), SUBSCRIPTION_PLACES.sub(b"", actual)
            if expected is not None and expected != actual:
                show_diff("expected_errors (without the backtrace)", expected, actual)
                self.failed = True
            elif expected is None and stream:
                self.fail("unexpected standard error output:\n" + stream.decode(errors="replace"))
            return
        if self.update:
            if actual:
                write_if_changed(path, actual)
            elif path.exists():
                path.unlink()
            return
        if path.exists():
            if path.read_bytes() != actual:
                show_diff("expected_errors", path.read_bytes(), actual)
                self.failed = True
        elif stream:
            self.fail("unexpected standard error output:\n" + stream.decode(errors="replace"))


def write_if_changed(path, content):
    if not path.exists() or path.read_bytes() != content:
        path.write_bytes(content)
        print(f"updated {path}")


def show_diff(name, expected, actual):
    lines = difflib.unified_diff(
        expected.decode(errors="replace").splitlines(keepends=True),
        actual.decode(errors="replace").splitlines(keepends=True),
        name, "actual")
    sys.stdout.writelines(line if line.endswith("\n") else line + "\n\\ No newline at end of file\n"
                          for line in lines)


def shell_status(returncode):
    """The status as a shell reports it: 255 for exit(-1), 128 + n for signal n."""
    return 128 - returncode if returncode < 0 else returncode


def read_expected_status(case_dir, default):
    path = case_dir / "expected_exit"
    return path.read_text().rstrip("\n") if path.exists() else default


def mask_addresses(text):
    """Block addresses differ from run to run. Blocks the runtime made name a line of its own
    sources, masked so that edits there do not matter (as are the lines of assertion
    reports a library native makes there)."""
    text = re.sub(rb"0x[0-9a-f]{8}", b"0xADDR", text)
    text = re.sub(rb"(?m)^(File: kesl_runtime[a-z_]*\.cpp\nLine: )[0-9]+$", rb"\1N", text)
    return re.sub(rb"(\tkesl_runtime[a-z_]*\.cpp)\([0-9]*\)", rb"\1(N)", text)


def normalise(output):
    """Leak reports list blocks by address, and addresses differ from run to run (and under
    the sanitizer): addresses are masked and each run of block lines is sorted."""
    text = mask_addresses(output)
    lines = text.split(b"\n")
    result, block = [], []
    for line in lines:
        if line.startswith(b"0xADDR "):
            block.append(line)
            continue
        result.extend(sorted(block))
        block = []
        result.append(line)
    result.extend(sorted(block))
    return b"\n".join(result)


LINE_DIRECTIVES = "line_directives = yes;"


def mask_places(text):
    """The source places of assertion and leak reports and of the detail line on standard
    error, which line directives move."""
    text = re.sub(rb"(?m)^File: .*$", b"File: FILE", text)
    text = re.sub(rb"(?m)^Line: [0-9]+$", b"Line: N", text)
    text = re.sub(rb"(?m), at \S+:[0-9]+ in ", b", at PLACE in ", text)
    return re.sub(rb"(?m)^(0xADDR size=[0-9]+ refs=\S+\t).*\([0-9N]+\)$", rb"\1PLACE", text)


def extra_target_settings(case_dir):
    """The case's own target_c lines (file `target_settings`), or none."""
    path = case_dir / "target_settings"
    return path.read_text().splitlines() if path.exists() else []


def fresh_copy(case_dir, work):
    shutil.rmtree(work, ignore_errors=True)
    shutil.copytree(case_dir, work, symlinks=True)


# Every command a case ran, with its folder: a failing case lists them after its diffs.
COMMANDS_RUN = []


def recorded_run(command, **options):
    COMMANDS_RUN.append((options.get("cwd"), command))
    return subprocess.run(command, **options)


def show_commands_run():
    print("commands run:")
    for cwd, command in COMMANDS_RUN:
        print(f"  (in {cwd}) {shlex.join(str(word) for word in command)}")


def run(command, cwd, stdin=subprocess.DEVNULL, env=None, timeout=None):
    return recorded_run(command, cwd=cwd, stdin=stdin, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=env, timeout=timeout)


def read_arguments(args_file):
    """One argument per line, empty lines included; the last line needs no line feed."""
    text = args_file.read_text()
    arguments = text.split("\n")
    if text.endswith("\n"):
        arguments.pop()
    return arguments if text else []


def compiler_case(options, result):
    work = options.work
    fresh_copy(options.case_dir, work)
    if (work / "prepare").exists() and recorded_run(["sh", "prepare"], cwd=work).returncode != 0:
        result.fail("the prepare script failed")
        return
    arguments = read_arguments(work / "args") if (work / "args").exists() else ["project.kslproj"]
    try:
        kesl = run([options.kesl] + arguments, work, timeout=COMPILER_CASE_SECONDS)
    except subprocess.TimeoutExpired:
        result.fail(f"kesl still ran after {COMPILER_CASE_SECONDS} s")
        return
    result.compare_text("expected_output", kesl.stdout)
    result.compare_status(shell_status(kesl.returncode),
                          read_expected_status(options.case_dir, None), always_written=True)
    result.compare_errors(kesl.stderr)


def generated_c_case(options, result):
    work = options.work
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    shutil.copy(options.case_dir / "main.kesl", work)
    settings = " ".join(extra_target_settings(options.case_dir))
    (work / "project.kslproj").write_text(
        f'project {{ name = golden; module = "main.kesl"; target_c {{ kesl_runtime = "{options.runtime_dir}"; '
        f'exec = "true"; {settings} }} }}\n')
    if not compile_quietly(options.kesl, work):
        result.failed = True
        return
    for expected in sorted(options.case_dir.glob("expected_*")):
        generated = work / "tmp" / expected.name[len("expected_"):]
        if not generated.exists():
            result.fail(f"kesl wrote no tmp/{generated.name}")
            continue
        result.compare_text(expected.name, generated.read_bytes())
    for source in sorted((work / "tmp").glob("*.c")):
        check = recorded_run(["gcc", "-m32", "-fshort-wchar", "-fsyntax-only",
                                "-Werror=implicit-function-declaration", "-I", options.runtime_dir, str(source)])
        if check.returncode != 0:
            result.failed = True


def compile_quietly(kesl, work, project="project.kslproj"):
    """Runs kesl on a project that must compile; shows its output when it does not."""
    compile_run = recorded_run([kesl, project], cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if compile_run.returncode != 0:
        print(f"kesl failed (exit status {shell_status(compile_run.returncode)}):")
        sys.stdout.write(compile_run.stdout.decode(errors="replace"))
        return False
    return True


def library_modules(case_dir):
    """The library modules a case lists (file `library`), or none."""
    path = case_dir / "library"
    return [line for line in path.read_text().splitlines() if line] if path.exists() else []


def program_project(sources, runtime_dir, library, mode, settings, modules=()):
    options = f'options = "{ASAN_OPTIONS}";' if mode == "asan" else ""
    compiler = {"tcc": "tcc", "web": "emcc"}.get(mode, "gcc")
    lines = ["project {", "  name = program;"]
    lines += [f'  module = "{source}";' for source in sources]
    lines += [f'  module {{ name = "kesl_runtime.kesl"; source = "{runtime_dir}/kesl_runtime.kesl"; }}']
    lines += [f'  module {{ name = "{module}"; source = "{runtime_dir}/{module}"; }}' for module in modules]
    lines += [
              "  target_c {",
              f'    kesl_runtime = "{runtime_dir}";',
              f"    compiler = {compiler};",
              f"    {options}",
              f'    lib = "{library}";']
    lines += [f"    {setting}" for setting in settings]
    lines += ["  }",
              "}"]
    return "\n".join(lines) + "\n"


def program_case(options, result):
    work = options.work
    fresh_copy(options.case_dir, work)
    if (work / "prepare").exists() and recorded_run(["sh", "prepare"], cwd=work).returncode != 0:
        result.fail("the prepare script failed")
        return
    sources = sorted(path.name for path in work.glob("*.kesl"))
    settings = extra_target_settings(options.case_dir)
    if options.line_directives and LINE_DIRECTIVES not in settings:
        settings.append(LINE_DIRECTIVES)
    if options.codegen != "standard":
        settings.append(f"codegen = {options.codegen};")
    (work / "project.kslproj").write_text(
        program_project(sources, options.runtime_dir, options.runtime_lib, options.mode, settings,
                        library_modules(options.case_dir)))
    if not compile_quietly(options.kesl, work):
        result.failed = True
        return
    expected_status = read_expected_status(options.case_dir, "0")
    leaks = 1 if expected_status == "0" else 0
    env = dict(os.environ, ASAN_OPTIONS=f"detect_leaks={leaks}:abort_on_error=0")
    if not compares_backtrace(options):
        env["KESL_BACKTRACE"] = "0"
        result.without_backtrace = True
    result.without_debug_information = options.mode in ("tcc", "web")
    # The C places of the leak summary's subscription line move with the codegen and with
    # line directives the case does not ask for.
    result.without_subscription_places = (
        options.codegen != "standard" or (options.line_directives and LINE_DIRECTIVES not in
                                          extra_target_settings(options.case_dir)))
    input_path = work / "input"
    with open(input_path if input_path.exists() else os.devnull, "rb") as stdin:
        program = run(program_command(work / "out" / "program", options.mode), work, stdin=stdin, env=env)
    # tcc 0.9.27 puts the C file's folder in front of every #line file name (tmp/main.kesl),
    # so under tcc the places of a directive-carrying build are masked.
    if options.line_directives or (options.mode == "tcc" and LINE_DIRECTIVES in settings):
        compare_places_masked(result, program)
        return
    result.compare_text("expected_output", normalise(program.stdout))
    result.compare_status(shell_status(program.returncode), expected_status, always_written=False)
    result.compare_errors(program.stderr)


def program_command(program, mode):
    """How a built program runs: itself, or the JavaScript beside its page under node."""
    if mode == "web":
        return ["node", str(program) + ".js"]
    return [str(program)]


def web_project(text):
    """A project file of the gcc preset rewritten for the emcc preset and the wasm32
    runtime; each rewrite must apply, or the case would build something else."""
    for old, new in ((b"compiler = gcc;", b"compiler = emcc;"),
                     (b"/libkesl_runtime.a", b"/libkesl_runtime_wasm.a")):
        if old not in text:
            raise SystemExit(f"the project file holds no {old.decode()}")
        text = text.replace(old, new)
    return text


BACKTRACE_BLOCK = re.compile(rb"(?m)^kesl: (?:no )?backtrace.*\n(?:kesl:   .*\n)*")


SUBSCRIPTION_PLACES = re.compile(rb"(?m)^kesl: leaked subscription nodes by the \+= .*\n")


def without_debug_names(text):
    """Standard error without what only the debug information tells."""
    text = SUBSCRIPTION_PLACES.sub(b"", text)
    return re.sub(rb"(?m), at \S+ in .*$", b"", text)


def compares_backtrace(options):
    """Whether the case expects the kesl backtrace on standard error and the mode gives one."""
    path = options.case_dir / "expected_errors"
    return (options.mode == "plain" and options.codegen == "standard" and path.exists()
            and BACKTRACE_BLOCK.search(path.read_bytes()) is not None)


def compare_places_masked(result, program):
    """A program built with line directives against the case's expected files, the places
    of its reports masked on both sides."""
    def masked(text):
        return normalise(mask_places(mask_addresses(text)))

    case_dir = result.case_dir
    result.update = False  # masked texts are never written back
    expected_output = case_dir / "expected_output"
    if masked(expected_output.read_bytes()) != masked(program.stdout):
        show_diff("expected_output (places masked)", masked(expected_output.read_bytes()),
                  masked(program.stdout))
        result.failed = True
    result.compare_status(shell_status(program.returncode), read_expected_status(case_dir, "0"),
                          always_written=False)
    expected_errors = case_dir / "expected_errors"
    expected = masked(expected_errors.read_bytes()) if expected_errors.exists() else b""
    actual = masked(program.stderr) if program.stderr else b""
    if result.without_backtrace:
        expected = BACKTRACE_BLOCK.sub(b"", expected)
    if result.without_debug_information:
        expected, actual = without_debug_names(expected), without_debug_names(actual)
    if result.without_subscription_places:
        expected, actual = SUBSCRIPTION_PLACES.sub(b"", expected), SUBSCRIPTION_PLACES.sub(b"", actual)
    if expected != actual:
        show_diff("expected_errors (places masked)", expected, actual)
        result.failed = True


def clone_case(options, result):
    project, program_path = (options.case_dir / "clone").read_text().split("\n")[:2]
    build_in_clone(options, result, Path(project), program_path)


def example_case(options, result):
    name = options.case_dir.name
    project = options.case_dir.resolve().relative_to(options.source.resolve()) / f"{name}.kslproj"
    build_in_clone(options, result, project, f"out/{name}")


def build_in_clone(options, result, project, program_path):
    """Builds PROJECT (relative to --source) from its own folder in a copy laid out as a
    clone and runs PROGRAM_PATH (relative to that folder)."""
    work = options.work
    shutil.rmtree(work, ignore_errors=True)
    (work / "build").mkdir(parents=True)
    project_dir = work / project.parent
    shutil.copytree(options.source / project.parent, project_dir, symlinks=True)
    for generated in ("tmp", "out"):
        shutil.rmtree(project_dir / generated, ignore_errors=True)
    (work / "kesl_runtime").symlink_to(options.source / "kesl_runtime")
    (work / "build" / "lib").symlink_to(options.libraries)
    if options.mode == "web":
        project_file = project_dir / project.name
        project_file.write_bytes(web_project(project_file.read_bytes()))
    kesl = recorded_run([options.kesl, project.name], cwd=project_dir,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if (options.case_dir / "clone").exists() or (options.case_dir / "expected_compile_output").exists():
        result.compare_text("expected_compile_output", kesl.stdout)
    if kesl.returncode != 0:
        result.fail(f"kesl exit status {shell_status(kesl.returncode)}:\n"
                    + kesl.stdout.decode("utf-8", "replace"))
        return
    input_path = options.case_dir / "input"
    with open(input_path if input_path.exists() else os.devnull, "rb") as stdin:
        program = run(program_command(project_dir / program_path, options.mode), project_dir, stdin=stdin)
    result.compare_text("expected_output", program.stdout)
    if program.returncode != 0:
        result.fail(f"program exit status {shell_status(program.returncode)}")
    result.compare_errors(program.stderr)


def case_kind(case_dir):
    if (case_dir / "clone").exists():
        return clone_case
    if (case_dir / f"{case_dir.name}.kslproj").exists():
        return example_case
    if (case_dir / "args").exists() or (case_dir / "project.kslproj").exists():
        return compiler_case
    if any(case_dir.glob("expected_*.c")):
        return generated_c_case
    return program_case


def parse_options():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("case_dir", type=Path)
    parser.add_argument("--kesl", required=True, type=Path)
    parser.add_argument("--work", required=True, type=Path, help="scratch folder, emptied first")
    parser.add_argument("--runtime-dir", help="kesl_runtime/ (header and language module)")
    parser.add_argument("--runtime-lib", help="runtime library programs link")
    parser.add_argument("--mode", choices=["plain", "asan", "tcc", "web"], default="plain")
    parser.add_argument("--line-directives", action="store_true",
                        help="program cases: build with line directives, report places masked")
    parser.add_argument("--codegen", choices=["standard", "fast"], default="standard",
                        help="program cases: the project's codegen setting")
    parser.add_argument("--source", type=Path, help="source tree a `clone` case copies from")
    parser.add_argument("--libraries", type=Path, help="build/lib/ a `clone` case links to")
    parser.add_argument("--update", action="store_true", default=os.environ.get("KESL_UPDATE") == "1",
                        help="rewrite the expected files from the actual output")
    options = parser.parse_args()
    # Cases run in their work folder: every path given is made absolute first.
    options.kesl = str(options.kesl.resolve())
    options.case_dir = options.case_dir.resolve()
    options.work = options.work.resolve()
    for name in ("runtime_dir", "runtime_lib"):
        if getattr(options, name):
            setattr(options, name, os.path.abspath(getattr(options, name)))
    for name in ("source", "libraries"):
        if getattr(options, name):
            setattr(options, name, getattr(options, name).resolve())
    return options


def main():
    options = parse_options()
    result = CASE_RESULT(options.case_dir, options.update)
    case_kind(options.case_dir)(options, result)
    if result.failed:
        show_commands_run()
    return 1 if result.failed else 0


if __name__ == "__main__":
    sys.exit(main())
