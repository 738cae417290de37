#!/usr/bin/env python3
"""Differential check of the whole pipeline on mutated programs.

Every variant is a seed program (a run case, a golden case, the demo or the game) with a
few random edits: swapped operators, changed types, deleted, duplicated or swapped lines,
inserted relax / goto / send / post / on forms, swapped names and literals; tokens deleted,
duplicated or spliced in from another seed; statements and whole blocks deleted,
duplicated or spliced in from another seed. kesl compiles it; whenever kesl reports 0
errors, every C file it wrote must compile with gcc -m32, and with --run a single-module
program is also linked against the sanitizer runtime and run, where AddressSanitizer must
not report an error in the generated code and the program must end either normally or
with the runtime's own report (status 134 after "Assertion failed!"), never by a signal.
kesl itself must end with status 0 or 1 (never a crash) within its time limit.

Objects are cached by the text of their C file (the runtime module's file is the same in
every variant), so long runs spend their time on what differs.

The variants depend only on --seed and --count, so a failure is reproduced by its seed and
variant number; failing sources are kept under --keep. Exit status 1 when anything failed.
"""
import argparse
import glob
import hashlib
import os
import random
import re
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

KESL_SECONDS = 20      # kesl on a game-sized project takes well under a second
GCC_SECONDS = 60
RUN_SECONDS = 5        # mutated programs may loop for ever; a timeout is not a failure
MAX_EDITS = 2

GCC_FLAGS = ["-m32", "-fshort-wchar", "-fno-strict-aliasing", "-fwrapv",
             "-Werror=implicit-function-declaration"]
ASAN_FLAGS = ["-O1", "-g", "-fsanitize=address", "-fno-omit-frame-pointer"]

BINARY_OPERATORS = ["+", "-", "*", "/", "%", "<", ">", "<=", ">=", "==", "!=", "&&", "||", "=",
                    "+=", "-="]
TYPE_WORDS = ["int", "float", "double", "bool", "char", "string", "void", "int[]", "string[]",
              "int[][]"]
LITERALS = ["0", "1", "-1", "2147483647", "0.5f", "2.5", "true", "false", "null", "'a'", "\"\"",
            "\"text\"", "new int[2]", "new string[1]"]
OPERATOR_RE = re.compile(r"(?<=[\w\)\] ])(<=|>=|==|!=|&&|\|\||\+=|-=|[+\-*/%<>=])(?=[ \w\(\"'])")
TYPE_RE = re.compile(r"\b(int|float|double|bool|char|string|void)\b(\[\])*")
NAME_RE = re.compile(r"\b[A-Za-z_]\w*\b")
LITERAL_RE = re.compile(r"\b\d+(\.\d+)?f?\b|\"[^\"\\\n]*\"|\btrue\b|\bfalse\b|\bnull\b")
KEYWORDS = {"if", "else", "while", "for", "do", "return", "break", "continue", "struct", "auto",
            "event", "step", "loop", "fixed", "relax", "goto", "send", "post", "to", "on",
            "otherwise", "new", "null", "true", "false", "this", "out", "inout", "static",
            "extern", "subauto", "operator", "sizeof", "repeat", "int", "float", "double",
            "bool", "char", "string", "void"}


def declared(text, kind):
    return re.findall(r"\b" + kind + r"\s+(\w+)", text)


def statement_snippets(text, rng):
    events = declared(text, "event") or ["Ev"]
    autos = declared(text, "auto") + declared(text, "struct")
    steps = re.findall(r"\b(?:step|loop|fixed)\s+(\w+)", text)
    names = [n for n in set(NAME_RE.findall(text)) if n not in KEYWORDS] or ["x"]
    name = rng.choice(sorted(names))
    event = rng.choice(events)
    snippets = [
        "relax;", "relax step;", "break;", "continue;", "repeat;", "return;", "return 0;",
        "return null;", "send to this;", "post to this;", "post;",
        "send %s() to this;" % event, "post %s() to this;" % event, "send %s();" % event,
        "on %s { print(\"on\"); }" % event, "otherwise { relax; }",
        "%s = null;" % name, "%s = %s;" % (name, name), "print(%s);" % name,
        "string z = %s;" % name, "int k = %s;" % name, "%s++;" % name,
        "loop { relax step; break; }", "fixed { relax; }", "step { relax; }",
        "step named { relax named; }", "for (;;) { break; }", "do { } while (false)",
        "this.auto();", "%s.auto();" % name, "if (%s == null) return;" % name,
        "int[] a = new int[-1];", "string s = \"x\"; s = s + s;", "{ string q = \"q\"; relax; }",
        "%s += this;" % name, "%s -= this;" % name, "%s(1);" % name,
    ]
    if steps:
        snippets += ["goto %s;" % rng.choice(steps), "relax %s;" % rng.choice(steps)]
    if autos:
        a = rng.choice(autos)
        snippets += ["%s v = new %s();" % (a, a), "%s w; w = w;" % a, "send to new %s();" % a,
                     "%s[] many = new %s[2];" % (a, a)]
    return snippets


TOKEN_RE = re.compile(r"[A-Za-z_]\w*|\d+(?:\.\d+)?f?|\"(?:[^\"\\\n]|\\.)*\"|'(?:[^'\\\n]|\\.)*'"
                      r"|<=|>=|==|!=|&&|\|\||\+\+|--|\+=|-=|[^\s\w]")
STATEMENT_RE = re.compile(r"^[ \t]*[^\s/{}][^\n{}]*;[ \t]*$", re.M)


def token_mutation(text, donor, rng):
    """Deletes, duplicates or splices in (from the donor) one token."""
    tokens = list(TOKEN_RE.finditer(text))
    if not tokens:
        return None
    m = rng.choice(tokens)
    kind = rng.randrange(3)
    if kind == 0:
        return text[:m.start()] + text[m.end():]
    if kind == 1:
        return text[:m.end()] + " " + m.group(0) + text[m.end():]
    foreign = [t.group(0) for t in TOKEN_RE.finditer(donor)] or [m.group(0)]
    return text[:m.start()] + rng.choice(foreign) + " " + text[m.start():]


def balanced_block(text, rng):
    """The span of one brace block (from `{` to its `}`), or None."""
    opens = [k for k, c in enumerate(text) if c == "{"]
    if not opens:
        return None
    start = rng.choice(opens)
    depth = 0
    for k in range(start, len(text)):
        depth += {"{": 1, "}": -1}.get(text[k], 0)
        if depth == 0:
            return start, k + 1
    return None


def statement_mutation(text, donor, rng):
    """Deletes or duplicates a statement or a block, or splices in one of the donor's."""
    kind = rng.randrange(4)
    if kind < 2:
        span = balanced_block(text, rng)
        if span is None:
            return None
        a, b = span
        return text[:a] + text[b:] if kind == 0 else text[:b] + " " + text[a:b] + text[b:]
    lines = text.split("\n")
    k = rng.randrange(len(lines) + 1)
    if kind == 2:
        statements = [m.group(0) for m in STATEMENT_RE.finditer(donor)]
    else:
        span = balanced_block(donor, rng)
        statements = [donor[span[0]:span[1]]] if span else []
    if not statements:
        return None
    lines.insert(k, rng.choice(statements))
    return "\n".join(lines)


def replace_match(text, matches, rng, replacement):
    if not matches:
        return None
    m = rng.choice(matches)
    return text[:m.start()] + replacement(m) + text[m.end():]


def mutate_once(text, donor, rng):
    lines = text.split("\n")
    kind = rng.randrange(13)
    if kind in (9, 10):
        return token_mutation(text, donor, rng)
    if kind in (11, 12):
        return statement_mutation(text, donor, rng)
    if kind == 0:
        return replace_match(text, list(OPERATOR_RE.finditer(text)), rng,
                             lambda m: rng.choice(BINARY_OPERATORS))
    if kind == 1:
        types = TYPE_WORDS + declared(text, "struct") + declared(text, "auto") + declared(text, "event")
        return replace_match(text, list(TYPE_RE.finditer(text)), rng, lambda m: rng.choice(types))
    if kind == 2 and len(lines) > 1:
        del lines[rng.randrange(len(lines))]
        return "\n".join(lines)
    if kind == 3:
        k = rng.randrange(len(lines))
        lines.insert(k, lines[k])
        return "\n".join(lines)
    if kind == 4:
        k = rng.randrange(len(lines) + 1)
        lines.insert(k, rng.choice(statement_snippets(text, rng)))
        return "\n".join(lines)
    if kind == 5:
        names = sorted(n for n in set(NAME_RE.findall(text)) if n not in KEYWORDS)
        if not names:
            return None
        return replace_match(text, [m for m in NAME_RE.finditer(text) if m.group(0) in names], rng,
                             lambda m: rng.choice(names))
    if kind == 6:
        return replace_match(text, list(LITERAL_RE.finditer(text)), rng, lambda m: rng.choice(LITERALS))
    if kind == 7 and len(lines) > 1:
        a, b = rng.randrange(len(lines)), rng.randrange(len(lines))
        lines[a], lines[b] = lines[b], lines[a]
        return "\n".join(lines)
    if kind == 8:
        # A statement moved into a block of its own, so that jumps and relaxes cross
        # block boundaries.
        k = rng.randrange(len(lines))
        lines[k] = "{ " + lines[k] + " relax; }"
        return "\n".join(lines)
    return None


def mutate(text, donor, rng):
    for _ in range(rng.randint(1, MAX_EDITS)):
        for _attempt in range(5):
            changed = mutate_once(text, donor, rng)
            if changed is not None:
                text = changed
                break
    return text


class Seed:
    """A program: its module files (name, text) and which of them the mutations edit."""

    def __init__(self, label, modules, mutable, runnable):
        self.label = label
        self.modules = modules
        self.mutable = mutable
        self.runnable = runnable


MAIN = "\nint main(string[] args) { return 0; }\n"


def load_seeds(root):
    seeds = []
    singles = sorted(glob.glob(os.path.join(root, "tests/run/cases/*/main.kesl")))
    singles += sorted(glob.glob(os.path.join(root, "tests/backend/golden/*/main.kesl")))
    singles += sorted(glob.glob(os.path.join(root, "tests/golden/cases/**/*.kesl"), recursive=True))
    singles += [os.path.join(root, "demo/demo1.kesl")]
    for path in singles:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        if not re.search(r"\bmain\s*\(", text):
            text += MAIN
        seeds.append(Seed(os.path.relpath(path, root), [("main.kesl", text)], 0, True))
    game = sorted(glob.glob(os.path.join(root, "game/modules/*.kesl")))
    if game:
        modules = []
        for path in game:
            with open(path, encoding="utf-8") as f:
                modules.append((os.path.basename(path), f.read()))
        for k in range(len(modules)):
            seeds.append(Seed("game/" + modules[k][0], modules, k, False))
    return seeds


def run(command, cwd, seconds, env=None):
    try:
        p = subprocess.run(command, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, timeout=seconds, env=env)
        return p.returncode, p.stdout.decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        return None, ""


def first_error(output):
    for line in output.splitlines():
        if "error" in line or "AddressSanitizer" in line or "runtime error" in line:
            return line.strip()
    return output.strip().splitlines()[-1] if output.strip() else ""


def compile_cached(args, source, mode, work, cache):
    """Compiles one C file, or takes the object of an identical earlier text. Only the files
    the mutation did not touch are cached: the mutated one is nearly always new."""
    with open(source, "rb") as f:
        key = hashlib.sha1(f.read() + repr(mode).encode()).hexdigest()
    cached = os.path.join(args.work, "objects", key + ".o")
    if cache and os.path.exists(cached):
        return cached, 0, ""
    obj = source + ".o"
    status, output = run(["gcc"] + GCC_FLAGS + mode + ["-I", args.runtime, "-c", source, "-o", obj],
                         work, GCC_SECONDS)
    if status == 0 and cache:
        os.makedirs(os.path.dirname(cached), exist_ok=True)
        shutil.copyfile(obj, cached + ".part%d" % os.getpid() + os.path.basename(work))
        os.replace(cached + ".part%d" % os.getpid() + os.path.basename(work), cached)
    return obj, status, output


def check_variant(args, number, seed, text):
    """Returns (outcome, detail): outcome one of rejected, accepted, failure kinds."""
    work = os.path.join(args.work, "v%d" % number)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    lines = ["project {", "  name = program;"]
    for k, (name, original) in enumerate(seed.modules):
        with open(os.path.join(work, name), "w", encoding="utf-8") as f:
            f.write(text if k == seed.mutable else original)
        lines.append("  module = \"%s\";" % name)
    lines += ["  module { name = \"kesl_runtime.kesl\"; source = \"%s/kesl_runtime.kesl\"; }" % args.runtime,
              "  target_c { kesl_runtime = \"%s\"; exec = \"true\"; }" % args.runtime, "}"]
    with open(os.path.join(work, "project.kslproj"), "w") as f:
        f.write("\n".join(lines) + "\n")
    status, output = run([args.kesl, "project.kslproj"], work, KESL_SECONDS)
    if status is None:
        return "kesl_hang", ""
    if status not in (0, 1):
        return "kesl_crash", "status %d: %s" % (status, first_error(output))
    if status != 0 or not output.rstrip().endswith(" 0 errors"):
        shutil.rmtree(work, ignore_errors=True)
        return "rejected", ""
    sources = sorted(glob.glob(os.path.join(work, "tmp", "*.c")))
    mode = ASAN_FLAGS if args.run and seed.runnable else ["-O0"]
    objects = []
    mutated = os.path.join(work, "tmp", seed.modules[seed.mutable][0] + ".c")
    for source in sources:
        obj, status, output = compile_cached(args, source, mode, work, source != mutated)
        if status is None:
            return "gcc_timeout", source  # a loaded machine, not a verdict on the C
        if status != 0:
            return "gcc_reject", first_error(output)
        objects.append(obj)
    if args.run and seed.runnable:
        status, output = run(["g++", "-m32", "-fsanitize=address", "-o", "program"] + objects +
                             [args.asan_runtime, "-lm"], work, GCC_SECONDS)
        if status != 0:
            return "link_fail", first_error(output)
        env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0:abort_on_error=0")
        status, output = run(["./program"], work, RUN_SECONDS, env)
        if status is not None and "ERROR: AddressSanitizer" in output and "stack-overflow" not in output:
            return "asan_error", first_error(output)
        if status is not None and status < 0:
            return "program_signal", "ended by signal %d: %s" % (-status, first_error(output))
        if status == 134 and "Assertion failed!" not in output:
            return "program_unreported", first_error(output)
    shutil.rmtree(work, ignore_errors=True)
    return "accepted", ""


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", required=True, help="the source tree (seeds)")
    parser.add_argument("--kesl", required=True)
    parser.add_argument("--runtime", required=True, help="the kesl_runtime header directory")
    parser.add_argument("--asan-runtime", help="the sanitizer build of the runtime library")
    parser.add_argument("--work", required=True)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--count", type=int, default=300)
    parser.add_argument("--first", type=int, default=0, help="number of the first variant")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--run", action="store_true", help="link and run under ASan")
    parser.add_argument("--keep", help="directory that receives failing variants")
    args = parser.parse_args()
    if args.run and not args.asan_runtime:
        parser.error("--run needs --asan-runtime")
    args.runtime = os.path.abspath(args.runtime)
    args.kesl = os.path.abspath(args.kesl)
    if args.asan_runtime:
        args.asan_runtime = os.path.abspath(args.asan_runtime)
    os.makedirs(args.work, exist_ok=True)
    # Mutations of a seed that kesl already rejects say little about the back end: only
    # seeds accepted as they stand are kept. A seed that does not link and run cleanly as
    # it stands (a golden C case calls externs nothing defines) is only compiled.
    seeds = []
    for k, seed in enumerate(load_seeds(args.root)):
        original = seed.modules[seed.mutable][1]
        outcome, _ = check_variant(argparse.Namespace(**dict(vars(args), run=False)), -1 - k, seed,
                                   original)
        if outcome != "accepted":
            continue
        if args.run and seed.runnable and check_variant(args, -1 - k, seed, original)[0] != "accepted":
            seed.runnable = False
        seeds.append(seed)
    print("seeds accepted as they stand: %d (%d of them run)" %
          (len(seeds), sum(1 for seed in seeds if seed.runnable)))

    def variant(number):
        rng = random.Random("%d:%d" % (args.seed, number))
        seed = rng.choice(seeds)
        donor = rng.choice(seeds)
        return number, seed, mutate(seed.modules[seed.mutable][1], donor.modules[donor.mutable][1],
                                    rng)

    counts = {}
    failures = []
    # Variants are made a chunk at a time: a long run holds only one chunk's texts.
    chunk = 1000
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for first in range(args.first, args.first + args.count, chunk):
            last = min(first + chunk, args.first + args.count)
            results = pool.map(lambda n: (lambda v: (v, check_variant(args, *v)))(variant(n)),
                               range(first, last))
            for (number, seed, text), (outcome, detail) in results:
                counts[outcome] = counts.get(outcome, 0) + 1
                if outcome in ("rejected", "accepted"):
                    continue
                failures.append((number, seed.label, outcome, detail))
                print("variant %d (%s): %s: %s" % (number, seed.label, outcome, detail), flush=True)
                if args.keep:
                    os.makedirs(args.keep, exist_ok=True)
                    with open(os.path.join(args.keep, "v%d_%s.kesl" % (number, outcome)), "w") as f:
                        f.write("// seed %s, variant %d of seed %d: %s\n// %s\n" %
                                (seed.label, number, args.seed, outcome, detail))
                        f.write(text)
            if args.count > chunk:
                print("after %d variants: " % (last - args.first) +
                      ", ".join("%s %d" % kv for kv in sorted(counts.items())), flush=True)
    variants = range(args.count)
    accepted = sum(v for k, v in counts.items() if k != "rejected")
    print("variants %d, accepted by kesl %d, compiled %d, failures %d" %
          (len(variants), accepted, counts.get("accepted", 0) + counts.get("asan_error", 0) +
           counts.get("link_fail", 0) + counts.get("program_signal", 0) +
           counts.get("program_unreported", 0), len(failures)))
    print("outcomes: " + ", ".join("%s %d" % kv for kv in sorted(counts.items())))
    for number, label, outcome, detail in failures:
        print("variant %d (%s): %s: %s" % (number, label, outcome, detail))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
