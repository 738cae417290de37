#!/usr/bin/env python3
"""kesl's memory and speed per source line: one big module against the same lines split.

    module_memory.py BUILD_DIR [LINES] [--against OTHER_BUILD_DIR]

Writes the benchmarks' generated project of LINES lines (default 1,000,000) twice: as its
modules of at most 2,000 lines, and as one module holding all of them in the same order.
Both are compiled by a child kesl through every stage and the C files (the project's
`exec` is `true`, so no C compiler runs), interleaved, three rounds; it prints the peak
memory (getrusage maxrss of the child) in bytes per source line and the lines per second
of processor time, with the one module's figure against the split project's.

--against compiles the same projects with OTHER_BUILD_DIR's kesl too, in the same rounds
(each compile of a project by one kesl next to the other's), and prints this build's
figures against that one's.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

ROUNDS = 3


def write(build, lines, work, single):
    """Writes the project into `work`; returns the path of its project file."""
    generated = work / "generated"
    subprocess.run([str(build / "bin" / "write_generated_project"), str(lines), str(generated)],
                   check=True, stdout=subprocess.DEVNULL)
    # The helper adds a line that fails the body pass (for the language server's
    # benchmark); this benchmark writes C, so the line goes.
    modules = sorted(generated.glob("m*.kesl"))
    last = modules[-1]
    text = last.read_text()
    last.write_text(text[:text.rindex("int unchecked_edit()")])
    runtime = Path(__file__).resolve().parents[2] / "kesl_runtime"
    if single:
        with open(work / "all.kesl", "w") as out:
            for module in modules:
                out.write(module.read_text())
        names = ["all.kesl"]
    else:
        for module in modules:
            shutil.move(str(module), str(work / module.name))
        names = [module.name for module in modules]
    shutil.rmtree(generated)
    project = work / "project.kslproj"
    project.write_text("project { name = memory; "
                       + "".join(f'module = "{name}"; ' for name in names)
                       + f'target_c {{ kesl_runtime = "{runtime}"; exec = "true"; }} }}\n')
    return project


def run(kesl, project):
    """(processor seconds, peak bytes) of one compile."""
    # Every round compiles from nothing: a temp folder left by the round before would let
    # kesl's regeneration cache reuse every module and skip the work being measured.
    shutil.rmtree(project.parent / "tmp", ignore_errors=True)
    with open(project.parent / "kesl.log", "wb") as log:
        child = subprocess.Popen([kesl, project.name], cwd=project.parent, stdout=log,
                                 stderr=subprocess.STDOUT)
        _, status, usage = os.wait4(child.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.stdout.write((project.parent / "kesl.log").read_text(errors="replace")[-2000:])
        sys.exit(f"kesl failed on {project}")
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss * 1024


def best(runs, lines):
    """(bytes per line, lines per second) of the best of `runs`."""
    seconds = min(s for s, _ in runs)
    peak = min(p for _, p in runs)
    return peak / lines, lines / seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("lines", nargs="?", type=int, default=1000000)
    parser.add_argument("--against", help="another build folder whose kesl runs beside")
    options = parser.parse_args()
    build = Path(options.build).resolve()
    lines = options.lines
    compilers = {"this": str(build / "bin" / "kesl")}
    if options.against:
        compilers["other"] = str(Path(options.against).resolve() / "bin" / "kesl")
    root = Path(tempfile.mkdtemp(prefix="kesl_module_memory_"))
    try:
        projects = {}
        for shape, single in (("split", False), ("one module", True)):
            work = root / shape.replace(" ", "_")
            work.mkdir()
            projects[shape] = write(build, lines, work, single)
        results = {(name, shape): [] for name in compilers for shape in projects}
        for _ in range(ROUNDS):
            for shape, project in projects.items():
                for name, kesl in compilers.items():
                    results[(name, shape)].append(run(kesl, project))
        figures = {key: best(runs, lines) for key, runs in results.items()}
        print(f"{lines} lines, best of {ROUNDS} interleaved rounds")
        print(f"{'kesl':<6} {'project':<12} {'B/line':>8} {'lines/s':>10}")
        for (name, shape), (memory, speed) in figures.items():
            print(f"{name:<6} {shape:<12} {memory:>8.0f} {speed:>10.0f}")
        for name in compilers:
            one, split = figures[(name, "one module")], figures[(name, "split")]
            print(f"{name}: one module / split: memory {one[0] / split[0]:.2f}x, "
                  f"speed {one[1] / split[1]:.2f}x")
        if options.against:
            for shape in projects:
                this, other = figures[("this", shape)], figures[("other", shape)]
                print(f"{shape}: this / other: memory {this[0] / other[0]:.2f}x, "
                      f"speed {this[1] / other[1]:.2f}x")
    finally:
        shutil.rmtree(root, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
