#!/usr/bin/env python3
"""How kesl's costs grow with its input, per shape of source.

    scaling_bench.py KESL RUNTIME_DIR [--quick] [--work DIR]

For each shape the source is written at four sizes, N, 2N, 4N and 8N, and compiled by a
child kesl (every stage and the C files; the project's `exec` is `true`, so no C
compiler runs). For each size it prints the input lines, the child's processor time
(user + system) and peak memory (getrusage maxrss of that child alone), the C bytes it
wrote, each per input line, and the ratio of each per-line cost to the smallest size's.
A cost that grows linearly with the input keeps its per-line cost; a cost that grows
with the square of it doubles the per-line cost at each step.

The shapes:
- nest: functions whose statements nest (if, while and for blocks in turn) as deep as
  the nesting limit allows at 8N;
- loops: functions of for loops nested as deep as nest's statements, each loop with its
  own counter and a break, so that labels deep inside see many locals;
- chain: functions returning a sum, a prefix minus and a conditional chain, as long as
  the limit allows at 8N, one operand per line;
- long_chain: one function returning a sum of N terms, one per line, 100,000 at 8N: a
  chain of binary operators is no nest, so the limit does not bound it;
- fields: a struct of N fields, each assigned once;
- parameters: a function of N parameters, each read once;
- locals: a function of N locals, each declared from the one before;
- arguments: one call with N arguments, each an expression of its own, one per line.

The full run ends with status 1 when a per-line cost at a larger size is more than 1.5
times the smallest size's. --quick writes smaller sources and judges only the C bytes per
line (processor time and memory of small runs are mostly start-up): it keeps the
benchmark working as a test.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

LIMIT_RATIO = 1.5
MAX_NESTING_DEPTH_PATTERN = re.compile(r"MAX_NESTING_DEPTH\s*=\s*(\d+);")


def nesting_limit():
    header = Path(__file__).resolve().parents[2] / "compiler" / "semantic" / "evaluate.h"
    found = MAX_NESTING_DEPTH_PATTERN.search(header.read_text())
    if not found:
        sys.exit(f"no MAX_NESTING_DEPTH in {header}")
    return int(found.group(1))


def nest_function(index, depth):
    """A function whose body nests `depth` statements, two levels each (statement, block)."""
    lines = [f"void nest{index}(int a, bool b) {{"]
    for level in range(depth):
        kind = level % 3
        if kind == 0:
            lines.append("if (b) {")
        elif kind == 1:
            lines.append("while (b) { b = false;")
        else:
            lines.append(f"for (int i{level} = 0; i{level} < a; i{level}++) {{")
    lines.append("a = a + 1;")
    lines += ["}"] * depth
    lines.append("}")
    return lines


def loops_function(index, depth):
    """Loops nested `depth` deep, each with its own counter and a break: a label and a
    local at every level, each label seeing the counters of all the loops around it."""
    lines = [f"int loops{index}(int a, bool b) {{"]
    for level in range(depth):
        lines.append(f"for (int i{level} = 0; i{level} < a; i{level}++) {{ if (b) break;")
    lines.append("a = a + 1;")
    lines += ["}"] * depth
    lines += ["return a;", "}"]
    return lines


def chain_function(index, length):
    """One operand per line: a sum, a prefix minus or a conditional chain of `length`."""
    form = index % 3
    if form == 0:
        return [f"int chain{index}(int a) {{", "return a"] + ["+ a"] * length + [";", "}"]
    if form == 1:
        return [f"int chain{index}(int a) {{", "return"] + ["-"] * length + ["a;", "}"]
    return [f"int chain{index}(bool b) {{", "return"] + ["b ? 1 :"] * length + ["0;", "}"]


def nest_source(size, limit, functions):
    # The body and the innermost assignment's three levels stay within the limit.
    depth = min(size, (limit - 4) // 2)
    lines = []
    for index in range(functions):
        lines += nest_function(index, depth)
    return lines


def loops_source(size, limit, functions):
    depth = min(size, (limit - 4) // 2)  # as deep as nest's statements
    lines = []
    for index in range(functions):
        lines += loops_function(index, depth)
    return lines


def chain_source(size, limit, functions):
    length = min(size, limit - 3)  # the body, the return and the innermost operand
    lines = []
    for index in range(functions):
        lines += chain_function(index, length)
    return lines


def long_chain_source(size, limit, functions):
    return ["int total(int a) {", "return a"] + ["+ a"] * (size - 1) + [";", "}"]


def fields_source(size, limit, functions):
    lines = ["struct Wide {"] + [f"int f{i};" for i in range(size)] + ["}"]
    lines += ["void fill() {", "Wide w;"] + [f"w.f{i} = {i};" for i in range(size)] + ["}"]
    return lines


def parameters_source(size, limit, functions):
    lines = ["int many("] + [f"int p{i}," for i in range(size - 1)] + [f"int p{size - 1}) {{"]
    lines += ["int s = 0;"] + [f"s = s + p{i};" for i in range(size)] + ["return s;", "}"]
    return lines


def locals_source(size, limit, functions):
    lines = ["int deep() {", "int v0 = 0;"] + [f"int v{i} = v{i - 1} + 1;" for i in range(1, size)]
    return lines + [f"return v{size - 1};", "}"]


def arguments_source(size, limit, functions):
    lines = ["int many("] + [f"int p{i}," for i in range(size - 1)] + [f"int p{size - 1}) {{"]
    lines += ["return p0;", "}", "int call(int a) {", "return many("]
    lines += [f"a + {i}," for i in range(size - 1)] + [f"a + {size - 1});", "}"]
    return lines


# shape -> (source writer, full N, quick N, functions per source)
SHAPES = {
    "nest": (nest_source, 256, 256, 24),
    "loops": (loops_source, 256, 256, 24),
    "chain": (chain_source, 512, 512, 24),
    "long_chain": (long_chain_source, 12500, 1250, 1),
    "fields": (fields_source, 10000, 1000, 1),
    "parameters": (parameters_source, 10000, 1000, 1),
    "locals": (locals_source, 10000, 1000, 1),
    "arguments": (arguments_source, 10000, 1000, 1),
}


def write_project(work, lines):
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    lines = lines + ["int main(string[] args) { return 0; }"]
    (work / "m.kesl").write_text("\n".join(lines) + "\n")
    (work / "project.kslproj").write_text(
        'project { name = scaling; module { name = m; source = "m.kesl"; } '
        f'target_c {{ kesl_runtime = "{RUNTIME_DIR}"; exec = "true"; }} }}\n')
    return len(lines)


def run_kesl(kesl, work):
    """Compiles the project in `work`; returns (seconds of processor time, peak KB, C bytes)."""
    with open(work / "kesl.log", "wb") as log:
        child = subprocess.Popen([kesl, "project.kslproj"], cwd=work, stdout=log, stderr=subprocess.STDOUT)
        _, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.stdout.write((work / "kesl.log").read_text(errors="replace")[:2000])
        sys.exit(f"kesl failed in {work} (status {child.returncode})")
    c_bytes = sum(path.stat().st_size for path in (work / "tmp").glob("*.c"))
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss, c_bytes


def measure(kesl, work_root, shape, quick, limit):
    writer, full_n, quick_n, functions = SHAPES[shape]
    base = quick_n if quick else full_n
    rows = []
    for step in range(4):
        size = base << step
        work = work_root / f"{shape}_{size}"
        lines = write_project(work, writer(size, limit, functions))
        seconds, peak_kb, c_bytes = run_kesl(kesl, work)
        rows.append((size, lines, seconds, peak_kb, c_bytes))
        shutil.rmtree(work, ignore_errors=True)
    return rows


def report(shape, rows, quick):
    """Prints the shape's table; returns the names of the per-line costs that grew too much."""
    print(f"\n{shape}")
    print(f"{'size':>7} {'lines':>8} {'time s':>8} {'us/line':>8} {'x':>5} {'peak KB':>9} "
          f"{'B/line':>8} {'x':>5} {'C bytes':>11} {'C B/line':>9} {'x':>5}")
    first = None
    failed = set()
    for size, lines, seconds, peak_kb, c_bytes in rows:
        per_line = (seconds * 1e6 / lines, peak_kb * 1024 / lines, c_bytes / lines)
        if first is None:
            first = per_line
        ratios = [value / base if base else 0.0 for value, base in zip(per_line, first)]
        print(f"{size:>7} {lines:>8} {seconds:>8.3f} {per_line[0]:>8.2f} {ratios[0]:>5.2f} "
              f"{peak_kb:>9} {per_line[1]:>8.0f} {ratios[1]:>5.2f} {c_bytes:>11} {per_line[2]:>9.1f} "
              f"{ratios[2]:>5.2f}")
        judged = ["C bytes"] if quick else ["time", "memory", "C bytes"]
        for name, ratio in zip(["time", "memory", "C bytes"], ratios):
            if name in judged and ratio > LIMIT_RATIO:
                failed.add(name)
    return failed


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("kesl")
    parser.add_argument("runtime_dir")
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--work", type=Path)
    parser.add_argument("--shape", action="append", choices=sorted(SHAPES), help="only these shapes")
    options = parser.parse_args()
    global RUNTIME_DIR
    RUNTIME_DIR = Path(options.runtime_dir).resolve()
    kesl = str(Path(options.kesl).resolve())
    limit = nesting_limit()
    work_root = options.work or Path(tempfile.mkdtemp(prefix="kesl_scaling_"))
    started = time.monotonic()
    print(f"nesting limit {limit}; per-line costs judged against {LIMIT_RATIO}x the smallest size's"
          + (" (quick: C bytes only)" if options.quick else ""))
    failures = []
    for shape in options.shape or SHAPES:
        rows = measure(kesl, work_root, shape, options.quick, limit)
        failures += [f"{shape}: {name}" for name in sorted(report(shape, rows, options.quick))]
    if not options.work:
        shutil.rmtree(work_root, ignore_errors=True)
    print(f"\n{time.monotonic() - started:.1f} s in all")
    if failures:
        print("per-line cost grew more than " + str(LIMIT_RATIO) + "x: " + ", ".join(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
