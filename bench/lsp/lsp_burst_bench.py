"""A burst of edits against one edit, side by side in one run of kesl-lsp.

On a generated project of 10,000 lines: the time from one didChange of the last module (its
whole text) to the answer of a request sent right after it, which the server gives on the
newest text; then the same for EDITS didChanges of the whole text sent back to back before
the request, for EDITS whole texts of two of its files in turn, and for EDITS incremental
changes (a character typed each) on the first text; each
the best of several runs. A server that checks only the newest pending text answers a burst
in about the time of one edit; one that checks every version takes EDITS times as long.
What a burst of whole texts cannot go below is printed beside it: the time to move its
bytes through a pipe to `cat`.
Usage: python3 bench/lsp/lsp_burst_bench.py BUILD_DIR [--lines N] [--edits K] [--server PATH]
Prints each burst's ratio to one edit (the goal: within 3) and the checks it cost."""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "lsp"))
from lsp_client import LspClient, path_uri  # noqa: E402

RUNS = 5


def edited(text, n):
    return text + "int edit_%d() { return %d; }\n" % (n % 2, n)


def whole_text(text):
    return [{"text": text}]


def typed(line, character, typed_text):
    """The change that types `typed_text` at a position."""
    where = {"line": line, "character": character}
    return [{"range": {"start": where, "end": where}, "text": typed_text}]


def frames_of(messages):
    frames = b""
    for message in messages:
        body = json.dumps(message).encode()
        frames += b"Content-Length: %d\r\n\r\n" % len(body) + body
    return frames


def answered(client, last, change_lists, version):
    """Sends each (file, content changes) as a didChange, then a request; seconds until its
    answer, the version reached, the checks made and the bytes sent. The messages are
    encoded before the clock starts and written at once by a thread, so that the server's
    publishes are read meanwhile and never block it."""
    request_id = client.next_id
    client.next_id += 1
    changes = []
    for path, content_changes in change_lists:
        version += 1
        changes.append({"jsonrpc": "2.0", "method": "textDocument/didChange", "params": {
            "textDocument": {"uri": path_uri(path), "version": version},
            "contentChanges": content_changes}})
    request = {"jsonrpc": "2.0", "id": request_id, "method": "textDocument/documentSymbol",
               "params": {"textDocument": {"uri": path_uri(last)}}}
    frames = frames_of(changes + [request])
    start = time.perf_counter()
    sender = threading.Thread(target=lambda: client.send_raw(frames))
    sender.start()
    reply = client.response_to(request_id, timeout=600)
    elapsed = time.perf_counter() - start
    sender.join()
    # Each check publishes once per file of the project: the last module's publishes count
    # the checks.
    checks = sum(1 for n in client.notifications if n["method"] == "textDocument/publishDiagnostics"
                 and n["params"]["uri"] == path_uri(last))
    client.notifications.clear()
    if "result" not in reply:
        sys.exit("the request failed: %s" % reply)
    return elapsed, version, checks, frames


def best_of(runs, measure):
    """The fastest of `runs` calls of measure(), which returns (seconds, ...)."""
    return min((measure() for _ in range(runs)), key=lambda result: result[0])


def pipe_seconds(data):
    """The time to write `data` through a pipe to `cat`, best of RUNS."""
    best = None
    for _ in range(RUNS):
        cat = subprocess.Popen(["cat"], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL)
        start = time.perf_counter()
        cat.stdin.write(data)
        cat.stdin.close()
        cat.wait()
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--lines", type=int, default=10000)
    parser.add_argument("--edits", type=int, default=1000)
    parser.add_argument("--server", help="another kesl-lsp to measure (default: BUILD's)")
    options = parser.parse_args()
    build = os.path.abspath(options.build)
    server = options.server or os.path.join(build, "bin", "kesl-lsp")
    writer = os.path.join(build, "bin", "write_generated_project")
    with tempfile.TemporaryDirectory() as folder:
        last = os.path.join(folder, subprocess.run([writer, str(options.lines), folder], check=True,
                                                   capture_output=True, text=True).stdout.strip())
        modules = sorted(f for f in os.listdir(folder) if f.endswith(".kesl"))
        if len(modules) < 2:
            sys.exit("the project of %d lines has one module: give at least 4000" % options.lines)
        other = os.path.join(folder, modules[-2])
        with open(last) as f:
            text = f.read()
        with open(other) as f:
            other_text = f.read()
        client = LspClient(server)
        client.initialize(folder)
        client.open(last, text)
        client.open(other, other_text)
        state = {"version": 1, "run": 0}

        def measure(change_lists):
            def run():
                elapsed, state["version"], checks, sent = answered(
                    client, last, change_lists(state["run"]), state["version"])
                state["run"] += 1
                return elapsed, checks, sent
            return best_of(RUNS, run)

        # Each run's texts differ from the run before, so that every run has a check to do.
        one, _, _ = measure(lambda run: [(last, whole_text(edited(text, run)))])
        whole, whole_checks, whole_frames = measure(
            lambda run: [(last, whole_text(edited(text, run + n))) for n in range(options.edits)])
        # Two files of the project in turn, each its whole text.
        in_turn, in_turn_checks, _ = measure(
            lambda run: [(other, whole_text(other_text + "int other_%d() { return 0; }\n" % (run + n)))
                         if n % 2 else (last, whole_text(edited(text, run + n)))
                         for n in range(options.edits)])
        # Typing on a comment line added at the end: the first change adds it, each of the
        # others types one character.
        line = text.count("\n")
        typing, typing_checks, _ = measure(
            lambda run: [(last, whole_text(text + "//\n"))] +
            [(last, typed(line, 2 + n, "abcdefghij"[(run + n) % 10]))
             for n in range(options.edits - 1)])
        client.close()
    floor = pipe_seconds(whole_frames)
    print("kesl-lsp, %d lines, best of %d: one edit %.3f s" % (options.lines, RUNS, one))
    print("  %d whole texts (%.1f MB): %.3f s, %d check(s), ratio %.2f; the same bytes through "
          "a pipe to cat: %.3f s" % (options.edits, len(whole_frames) / 1e6, whole, whole_checks,
                                     whole / one, floor))
    print("  %d whole texts of two files in turn: %.3f s, %d check(s), ratio %.2f"
          % (options.edits, in_turn, in_turn_checks, in_turn / one))
    print("  %d characters typed: %.3f s, %d check(s), ratio %.2f"
          % (options.edits, typing, typing_checks, typing / one))


if __name__ == "__main__":
    main()
