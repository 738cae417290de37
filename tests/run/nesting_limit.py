#!/usr/bin/env python3
"""Programs nested exactly to the nesting limit, and one level past it, as case folders.

    nesting_limit.py --kesl KESL --work WORK_DIR --runtime-dir DIR --runtime-lib LIB

The sources are written at run time from the limit in compiler/semantic/evaluate.h, into
case folders under WORK_DIR that the case runner (run_case.py) runs like committed ones:
- at_the_limit: a program whose expressions and blocks nest exactly to the limit
  compiles, gcc accepts its C, and it prints what the nests compute; the deepest lines
  of its C stay at the indentation cap instead of one tab per level;
- past_the_limit_*: one level more ends with the one line for too deep a nest and a count
  of 1, for an expression and for blocks.
"""

import argparse
import re
import subprocess
import sys
from pathlib import Path

SOURCE_ROOT = Path(__file__).resolve().parents[2]
RUN_CASE = SOURCE_ROOT / "tests" / "run_case.py"

PROJECT = """project {
  name = p;
  module { name = m; source = "m.kesl"; }
  target_c { kesl_runtime = "rt"; }
}
"""


def constant(header, name):
    path = SOURCE_ROOT / "compiler" / header
    found = re.search(name + r"\s*=\s*(\d+);", path.read_text())
    if not found:
        sys.exit(f"no {name} in {path}")
    return int(found.group(1))


# Each nest, one level per line, `levels` deep: the body, the return and the innermost
# operand are three of an expression's levels; the body and the innermost `a++` (the
# increment and its operand) three of the blocks'.
def minus_chain(levels):
    return ["int minus(int a) {", "return"] + ["-"] * (levels - 3) + ["a;", "}"]


def conditional_chain(levels):
    return ["int pick(bool b) {", "return"] + ["b ? 1 :"] * (levels - 3) + ["2;", "}"]


def nested_blocks(levels):
    count = levels - 3
    return ["int blocks(int a) {"] + ["{ a++;"] * count + ["}"] * count + ["return a;", "}"]


def write_case(folder, files):
    folder.mkdir(parents=True, exist_ok=True)
    for name, text in files.items():
        (folder / name).write_text(text)


def too_deep(line):
    return (f"m\nm({line}): expression or statement nested too deeply\n"
            "--------------------------\n0 success, 1 errors\n")


def write_cases(cases, limit):
    at_limit = minus_chain(limit) + conditional_chain(limit) + nested_blocks(limit)
    main = ["int main(string[] args) {", "println(minus(5));", "println(pick(false));",
            "println(blocks(0));", "return 0;", "}"]
    # An odd count of minus signs negates; the blocks add one each.
    expected = f"{5 if (limit - 3) % 2 == 0 else -5}\n2\n{limit - 3}\n"
    write_case(cases / "at_the_limit", {"main.kesl": "\n".join(at_limit + main) + "\n",
                                        "expected_output": expected})
    # The line of the first level past the limit is reported: the innermost operand's
    # (after the function line, the return line and the minus lines), or the innermost
    # block's (after the function line and the outer blocks).
    main = "int main(string[] args) { return 0; }\n"
    for name, nest, line in (("expression", minus_chain, limit + 1), ("blocks", nested_blocks, limit - 1)):
        write_case(cases / f"past_the_limit_{name}",
                   {"project.kslproj": PROJECT, "m.kesl": "\n".join(nest(limit + 1)) + "\n" + main,
                    "expected_output": too_deep(line), "expected_exit": "1\n"})


def deepest_indentation(c_files):
    deepest = 0
    for path in c_files:
        for line in path.read_text().splitlines():
            deepest = max(deepest, len(line) - len(line.lstrip("\t")))
    return deepest


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kesl", required=True)
    parser.add_argument("--work", type=Path, required=True)
    parser.add_argument("--runtime-dir", required=True)
    parser.add_argument("--runtime-lib", required=True)
    options = parser.parse_args()
    limit = constant("semantic/evaluate.h", "MAX_NESTING_DEPTH")
    indent_cap = constant("backend/c_generator.h", "MAX_INDENT_LEVELS")
    cases = options.work / "cases"
    write_cases(cases, limit)
    failed = []
    for case in sorted(cases.iterdir()):
        work = options.work / "run" / case.name
        run = subprocess.run([sys.executable, str(RUN_CASE), "--kesl", options.kesl, "--work", str(work),
                              "--mode", "plain", "--runtime-dir", options.runtime_dir,
                              "--runtime-lib", options.runtime_lib, str(case)])
        if run.returncode != 0:
            failed.append(case.name)
            continue
        if case.name == "at_the_limit":
            deepest = deepest_indentation((work / "tmp").glob("*.c"))
            if deepest != indent_cap:
                print(f"at_the_limit: the deepest C line has {deepest} tabs, not the cap of {indent_cap}")
                failed.append(case.name)
    print(f"nesting limit {limit}: " + (("failed: " + ", ".join(failed)) if failed else "every case passed"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
