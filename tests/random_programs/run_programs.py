#!/usr/bin/env python3
"""Compiles and runs random programs and compares each with its model's output.

run_programs.py --kesl KESL --runtime-dir DIR --runtime-lib LIB --work DIR
                [--first SEED] [--count N] [--asan | --web] [--jobs J] [--keep]

Every program must compile with no diagnostic, build, run with status 0 and no standard
error, and print exactly what generate.py's model computed. A failing seed's folder is
kept under WORK (and named in the summary) so it can be reproduced by hand. --web builds
with the emcc preset (LIB is then the runtime's wasm32 build) and runs the program under
node: the same model holds there.
"""
import argparse
import os
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import generate  # noqa: E402

ASAN_OPTIONS = ("-m32 -fshort-wchar -fno-strict-aliasing -fwrapv -O1 -g "
                "-fsanitize=address -fno-omit-frame-pointer")


def project_text(runtime_dir, runtime_lib, asan, web=False):
    options = f'    options = "{ASAN_OPTIONS}";\n' if asan else ""
    compiler = "emcc" if web else "gcc"
    return ("project {\n  name = program;\n  module = \"main.kesl\";\n"
            f"  module {{ name = \"kesl_runtime.kesl\"; source = \"{runtime_dir}/kesl_runtime.kesl\"; }}\n"
            f"  target_c {{\n    kesl_runtime = \"{runtime_dir}\";\n    compiler = {compiler};\n{options}"
            f"    lib = \"{runtime_lib}\";\n  }}\n}}\n")


def check(seed, args):
    """None when the program agrees with its model, else a one-line reason."""
    work = Path(args.work) / f"seed_{seed}"
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    source, expected = generate.generate(seed)
    (work / "main.kesl").write_text(source)
    (work / "expected_output").write_text(expected)
    (work / "project.kslproj").write_text(project_text(args.runtime_dir, args.runtime_lib, args.asan, args.web))
    compiled = subprocess.run([args.kesl, "project.kslproj"], cwd=work, capture_output=True, text=True)
    if compiled.returncode != 0:
        lines = [l for l in compiled.stdout.splitlines() if l and not l.startswith("-")]
        return "kesl failed: " + " | ".join(lines[-3:])
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=1:abort_on_error=0")
    try:
        command = ["node", "out/program.js"] if args.web else ["./out/program"]
        ran = subprocess.run(command, cwd=work, capture_output=True, env=env,
                             stdin=subprocess.DEVNULL, timeout=60)
    except subprocess.TimeoutExpired:
        return "program did not end within 60 s"
    actual = ran.stdout.decode("utf-8", "replace")
    if ran.returncode != 0:
        return f"exit status {ran.returncode}: {ran.stderr.decode('utf-8', 'replace')[:300]}"
    if ran.stderr:
        return "standard error: " + ran.stderr.decode("utf-8", "replace")[:300]
    if actual != expected:
        (work / "actual_output").write_text(actual)
        return "output differs from the model (diff expected_output actual_output)"
    if not args.keep:
        shutil.rmtree(work)
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kesl", required=True)
    parser.add_argument("--runtime-dir", required=True)
    parser.add_argument("--runtime-lib", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--first", type=int, default=1)
    parser.add_argument("--count", type=int, default=20)
    mode = parser.add_mutually_exclusive_group()
    mode.add_argument("--asan", action="store_true")
    mode.add_argument("--web", action="store_true", help="the emcc preset, run under node")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    args.runtime_dir = str(Path(args.runtime_dir).resolve())
    args.runtime_lib = str(Path(args.runtime_lib).resolve())
    args.kesl = str(Path(args.kesl).resolve())
    seeds = range(args.first, args.first + args.count)
    with ThreadPoolExecutor(args.jobs) as pool:
        results = list(pool.map(lambda s: (s, check(s, args)), seeds))
    failed = [(s, why) for s, why in results if why]
    for seed, why in failed:
        print(f"seed {seed}: {why} (kept in {Path(args.work) / f'seed_{seed}'})")
    print(f"{len(results) - len(failed)} passed, {len(failed)} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
