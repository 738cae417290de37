#!/usr/bin/env python3
"""Compiles and runs random programs and compares each with its model's output.

run_programs.py --kesl KESL --runtime-dir DIR --runtime-lib LIB --work DIR
                [--runtime-asan-lib LIB] [--runtime-wasm-lib LIB] [--modes M,M,...] [--asan]
                [--first SEED] [--count N] [--jobs J] [--keep] [--summary FILE]

Every program must compile with no diagnostic and build in every mode, and each build
must print exactly what generate.py's model computed (a failed run-time check: its
report, whose place the model leaves open) with the model's exit status. The builds are
then compared with each other: standard output byte for byte after address masking
(leak reports listed in address order), the places of reports and leak lines too except
under line directives, whose places are kesl lines; and standard error, less what only
debug information tells (the kesl backtrace, the place a failed check's detail line adds,
the C places of leaked subscriptions). A failing seed's folder is kept under WORK (and named in the summary) so it can be
reproduced by hand. Every build links the generator's natives from natives.c, written
beside main.kesl and compiled by the mode's own C compiler.

The modes: release (the gcc preset), debug (`build = debug;`), fast (`codegen = fast;`),
lines (`line_directives = yes;`), tcc (`compiler = tcc;`), asan (AddressSanitizer, with
--runtime-asan-lib), fast_asan and web (`compiler = emcc;` with --runtime-wasm-lib, run
under node). --asan alone runs the asan mode with --runtime-lib as the sanitizer runtime
(the former form of the command).
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import generate  # noqa: E402

ASAN_OPTIONS = ("-m32 -msse2 -mfpmath=sse -fshort-wchar -fno-strict-aliasing -fwrapv -O1 -g "
                "-fsanitize=address -fno-omit-frame-pointer")

# mode: (target_c lines, runs under AddressSanitizer)
MODES = {
    "release": ([], False),
    "debug": (["build = debug;"], False),
    "fast": (["codegen = fast;"], False),
    "lines": (["line_directives = yes;"], False),
    "tcc": (["compiler = tcc;"], False),
    "asan": ([f'options = "{ASAN_OPTIONS}";'], True),
    "fast_asan": ([f'options = "{ASAN_OPTIONS}";', "codegen = fast;"], True),
    "web": (["compiler = emcc;"], False),
}


def project_text(runtime_dir, runtime_lib, settings):
    compiler = next((c for c in ("tcc", "emcc") if f"compiler = {c};" in settings), "gcc")
    lines = [s for s in settings if not s.startswith("compiler")]
    body = "".join(f"    {s}\n" for s in lines)
    return ("project {\n  name = program;\n  module = \"main.kesl\";\n"
            f"  module {{ name = \"kesl_runtime.kesl\"; source = \"{runtime_dir}/kesl_runtime.kesl\"; }}\n"
            f"  target_c {{\n    kesl_runtime = \"{runtime_dir}\";\n    compiler = {compiler};\n{body}"
            "    lib = \"natives.c\";\n"
            f"    lib = \"{runtime_lib}\";\n  }}\n}}\n")


def mask_addresses(text):
    text = re.sub(r"0x[0-9a-f]{8}", "0xADDR", text)
    return re.sub(r"refs=-?[0-9]*(\tkesl_runtime[a-z_]*\.cpp)\([0-9]*\)", r"refs=N\1(N)", text)


def normalise(text):
    """Addresses masked and each run of leak lines sorted, as the run cases compare them."""
    lines, out, block = mask_addresses(text).split("\n"), [], []
    for line in lines:
        if line.startswith("0xADDR "):
            block.append(line)
            continue
        out.extend(sorted(block))
        block = []
        out.append(line)
    out.extend(sorted(block))
    return "\n".join(out)


def mask_places(text):
    text = re.sub(r"(?m)^File: .*$", "File: FILE", text)
    text = re.sub(r"(?m)^Line: [0-9]+$", "Line: N", text)
    return re.sub(r"(?m)^(0xADDR size=[0-9]+ refs=\S+\t).*\([0-9N]+\)$", r"\1PLACE", text)


BACKTRACE_BLOCK = re.compile(r"(?m)^kesl: (?:no )?backtrace.*\n(?:kesl:   .*\n)*")
SUBSCRIPTION_PLACES = re.compile(r"(?m)^kesl: leaked subscription nodes by the \+= .*\n")


def comparable_errors(text):
    """Standard error as every mode must print it: without the backtrace (read from debug
    information, which tcc and web builds lack), the kesl place a detail line names and
    the C places of leaked subscriptions."""
    text = BACKTRACE_BLOCK.sub("", mask_addresses(text))
    text = SUBSCRIPTION_PLACES.sub("", text)
    return re.sub(r"(?m), at \S+ in .*$", "", text)


class RESULT:
    """What one build of one program did."""

    def __init__(self, stage, output="", status=None, errors=""):
        self.stage = stage  # "compile", "run" (did not end), or "ran"
        self.output, self.status, self.errors = output, status, errors


def build_and_run(work, mode, source, stdin_text, program_args, args, status):
    settings, asan = MODES[mode]
    folder = work / mode
    folder.mkdir(parents=True)
    (folder / "main.kesl").write_text(source)
    (folder / "natives.c").write_text(generate.NATIVE_C)
    library = args.runtime_asan_lib if asan else args.runtime_lib
    if mode == "web":
        library = args.runtime_wasm_lib
    (folder / "project.kslproj").write_text(project_text(args.runtime_dir, library, settings))
    compiled = subprocess.run([args.kesl, "project.kslproj"], cwd=folder, capture_output=True, text=True)
    if compiled.returncode != 0:
        lines = [l for l in compiled.stdout.splitlines() if l and not l.startswith("-")]
        return RESULT("compile", " | ".join(lines[-3:]))
    # A program that fails a check ends without freeing: leaks are looked for otherwise.
    leaks = 1 if status == 0 else 0
    env = dict(os.environ, ASAN_OPTIONS=f"detect_leaks={leaks}:abort_on_error=0")
    try:
        program = ["node", "out/program.js"] if mode == "web" else ["./out/program"]
        ran = subprocess.run(program + program_args, cwd=folder, capture_output=True,
                             env=env, input=stdin_text.encode(), timeout=60)
    except subprocess.TimeoutExpired:
        return RESULT("run", "did not end within 60 s")
    return RESULT("ran", normalise(ran.stdout.decode("utf-8", "replace")), ran.returncode,
                  ran.stderr.decode("utf-8", "replace"))


def check(seed, args):
    """(per-mode results, reasons for disagreement)."""
    work = Path(args.work) / f"seed_{seed}"
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    program = generate.generate_program(seed)
    (work / "main.kesl").write_text(program.source)
    (work / "expected_output").write_text(program.expected)
    (work / "expected_exit").write_text(f"{program.status}\n")
    (work / "input").write_text(program.stdin)
    results = {m: build_and_run(work, m, program.source, program.stdin, program.args, args,
                                program.status)
               for m in args.modes}
    reasons = []
    # The model's text is masked as the builds' is: a printed "0x" and eight hex digits
    # read as an address on both sides.
    expected = mask_places(normalise(program.expected))
    for mode, r in results.items():
        if r.stage != "ran":
            reasons.append(f"{mode}: {r.stage} failed: {r.output}")
            continue
        (work / mode / "actual_output").write_text(r.output)
        if r.status != program.status:
            reasons.append(f"{mode}: exit status {r.status}, expected {program.status}: {r.errors[:300]}")
        elif mask_places(r.output) != expected:
            reasons.append(f"{mode}: output differs from the model (diff expected_output {mode}/actual_output)")
        elif program.status == 0 and r.errors and not program.leaks:
            reasons.append(f"{mode}: standard error: {r.errors[:300]}")
        elif program.leaks and "by type: Ring" not in r.errors:
            reasons.append(f"{mode}: no leak summary on standard error: {r.errors[:300]}")
    # Mode against mode: places too, except where line directives name kesl lines.
    ran = [(m, r) for m, r in results.items() if r.stage == "ran"]
    if ran:
        first_mode, first = ran[0]
        for mode, r in ran[1:]:
            exact = "lines" not in (mode, first_mode)
            a = r.output if exact else mask_places(r.output)
            b = first.output if exact else mask_places(first.output)
            if a != b:
                reasons.append(f"{mode} and {first_mode} print differently")
            if comparable_errors(r.errors) != comparable_errors(first.errors):
                reasons.append(f"{mode} and {first_mode} differ on standard error")
    if not reasons and not args.keep:
        shutil.rmtree(work)
    return results, reasons


def summary(results, seconds, modes):
    lines = [f"{len(results)} programs in {seconds:.0f} s; modes: {', '.join(modes)}",
             f"{'mode':<10} {'compiled':>9} {'ran':>9} {'as model':>9}"]
    for mode in modes:
        compiled = sum(1 for r, _ in results if r[mode].stage != "compile")
        ran = sum(1 for r, _ in results if r[mode].stage == "ran")
        agree = sum(1 for r, why in results if r[mode].stage == "ran" and
                    not any(w.startswith(mode + ":") for w in why))
        lines.append(f"{mode:<10} {compiled:>9} {ran:>9} {agree:>9}")
    failing = sum(1 for r in results if r[0][modes[0]].status not in (0, None))
    lines.append(f"programs ending with a failed check: {failing}")
    leaking = sum(1 for r in results if r[0][modes[0]].output.count("Memory leaks found!"))
    lines.append(f"programs with a leak report: {leaking}")
    lines.append(f"programs agreeing in every mode and with the model: "
                 f"{sum(1 for _, why in results if not why)}")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kesl", required=True)
    parser.add_argument("--runtime-dir", required=True)
    parser.add_argument("--runtime-lib", required=True)
    parser.add_argument("--runtime-asan-lib")
    parser.add_argument("--runtime-wasm-lib", help="the runtime's wasm32 build, for the web mode")
    parser.add_argument("--work", required=True)
    parser.add_argument("--modes", default=None,
                        help="comma-separated; default all seven (release alone without --runtime-asan-lib)")
    parser.add_argument("--asan", action="store_true", help="only the asan mode, --runtime-lib")
    parser.add_argument("--first", type=int, default=1)
    parser.add_argument("--count", type=int, default=20)
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--keep", action="store_true")
    parser.add_argument("--summary", help="also write the summary to this file")
    parser.add_argument("--log", help="append one line per program as it finishes (for long runs)")
    args = parser.parse_args()
    if args.asan:
        args.modes, args.runtime_asan_lib = "asan", args.runtime_lib
    # Without a sanitizer runtime, the release build alone (the former form of the command).
    default = ",".join(m for m in MODES if m != "web" or args.runtime_wasm_lib) \
        if args.runtime_asan_lib else "release"
    args.modes = (args.modes or default).split(",")
    for mode in args.modes:
        if mode not in MODES:
            parser.error(f"unknown mode {mode}")
        if MODES[mode][1] and not args.runtime_asan_lib:
            parser.error(f"mode {mode} needs --runtime-asan-lib")
        if mode == "web" and not args.runtime_wasm_lib:
            parser.error("mode web needs --runtime-wasm-lib")
    args.runtime_dir = str(Path(args.runtime_dir).resolve())
    args.runtime_lib = str(Path(args.runtime_lib).resolve())
    if args.runtime_asan_lib:
        args.runtime_asan_lib = str(Path(args.runtime_asan_lib).resolve())
    if args.runtime_wasm_lib:
        args.runtime_wasm_lib = str(Path(args.runtime_wasm_lib).resolve())
    args.kesl = str(Path(args.kesl).resolve())
    seeds = range(args.first, args.first + args.count)
    start = time.time()
    lock = threading.Lock()

    def run_one(seed):
        outcome = check(seed, args)
        if args.log:
            results_of, why = outcome
            fields = [f"{m}={results_of[m].stage}:{results_of[m].status}" for m in args.modes]
            with lock, open(args.log, "a") as log:
                log.write(f"seed {seed} {' '.join(fields)} | {'; '.join(why) or 'agree'}\n")
        return seed, outcome

    with ThreadPoolExecutor(args.jobs) as pool:
        results = list(pool.map(run_one, seeds))
    failed = [(s, why) for s, (_, why) in results if why]
    for seed, why in failed:
        print(f"seed {seed}: {'; '.join(why)} (kept in {Path(args.work) / f'seed_{seed}'})")
    text = summary([r for _, r in results], time.time() - start, args.modes)
    print(text)
    print(f"{len(results) - len(failed)} passed, {len(failed)} failed")
    if args.summary:
        Path(args.summary).write_text(text + "\n" + "\n".join(
            f"seed {s}: {'; '.join(w)}" for s, w in failed) + "\n")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
