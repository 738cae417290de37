#!/usr/bin/env python3
"""Folder-level include graph of the compiler.

include_graph.py [ROOT]: reads the #include "..." lines of every file under ROOT/compiler
(ROOT defaults to the repository holding this script), prints one line per edge between
two of its folders with the number of includes behind it, and exits with status 1 when a
folder below the driver (any but the driver and the language server above it) includes the
driver, when the folders form a cycle, or when an include reaches another folder by a
relative path.

A quoted include is looked up as the C++ compiler looks it up: first beside the including
file, then on the include path. Beside the file, "arena.h" stays inside the including
folder, and "../backend/c_naming.h" in semantic/ is a file of backend/ reached without the
stage's include path: the build would see a folder the stage does not link, so such an
include is an error. On the include path, an include names its folder first
("semantic/model.h"); one without a folder (a generated table header) stays inside the
including folder.
"""
import pathlib
import re
import sys
from collections import Counter

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
DRIVER = "driver"
# Programs built over the whole pipeline (the language server) sit above the driver and
# may include it; the stages below it may not.
ABOVE_DRIVER = {"lsp"}


def beside_file(compiler_dir, path, included):
    """The folder of compiler/ holding `included` when it resolves beside the including
    file, "" for a file outside compiler/, None when nothing is there."""
    candidate = (path.parent / included).resolve()
    if not candidate.is_file():
        return None
    try:
        return candidate.relative_to(compiler_dir.resolve()).parts[0]
    except ValueError:
        return ""


def read_edges(compiler_dir):
    """The folder edges and the relative includes that leave their folder, as
    (including file, included path, folder reached) triples."""
    folders = {p.name for p in compiler_dir.iterdir() if p.is_dir()}
    edges = Counter()
    escapes = []
    for path in sorted(compiler_dir.rglob("*")):
        if not path.is_file():
            continue
        source = path.relative_to(compiler_dir).parts
        if len(source) < 2:
            continue
        for line in path.read_text(errors="replace").splitlines():
            match = INCLUDE.match(line)
            if not match:
                continue
            included = match.group(1)
            target = beside_file(compiler_dir, path, included)
            if target is not None:
                if target != source[0]:
                    escapes.append(("/".join(source), included, target or "outside compiler/"))
                    if target in folders:
                        edges[(source[0], target)] += 1
                continue
            target = included.split("/")[0]
            if target in folders and target != source[0]:
                edges[(source[0], target)] += 1
    return edges, escapes


def find_cycle(edges):
    """One cycle of folders as a list (first folder repeated at the end), or None."""
    graph = {}
    for source, target in edges:
        graph.setdefault(source, []).append(target)
    state = {}  # folder -> "open" while on the path, "done" once fully explored

    def visit(folder, path):
        state[folder] = "open"
        path.append(folder)
        for target in sorted(graph.get(folder, [])):
            if state.get(target) == "open":
                return path[path.index(target):] + [target]
            if target not in state:
                cycle = visit(target, path)
                if cycle:
                    return cycle
        path.pop()
        state[folder] = "done"
        return None

    for folder in sorted(graph):
        if folder not in state:
            cycle = visit(folder, [])
            if cycle:
                return cycle
    return None


def main(argv):
    root = pathlib.Path(argv[1]) if len(argv) > 1 else pathlib.Path(__file__).resolve().parent.parent
    compiler_dir = root / "compiler"
    if not compiler_dir.is_dir():
        print(f"include_graph: no folder {compiler_dir}", file=sys.stderr)
        return 2
    edges, escapes = read_edges(compiler_dir)
    for (source, target), count in sorted(edges.items()):
        print(f"{source} -> {target}: {count}")
    failed = False
    for source, included, target in escapes:
        print(f'error: {source} includes "{included}", a file of {target} reached by a relative '
              f"path: name it by its folder", file=sys.stderr)
        failed = True
    for source, target in sorted(edges):
        if target == DRIVER and source not in ABOVE_DRIVER:
            print(f"error: {source} includes {DRIVER}: only the driver and the programs above it may",
                  file=sys.stderr)
            failed = True
    cycle = find_cycle(edges)
    if cycle:
        print("error: include cycle between folders: " + " -> ".join(cycle), file=sys.stderr)
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
