"""The language server's memory over many edits that each bring new names, and its
latency, for this build and (optionally) another one, side by side in one run.

A module checked alone gets N edits; edit n adds a function and a local named after n,
so every check interns names no earlier check saw. The figures: the server's resident
memory after the first edit and after the last (and between), and the didChange to
publishDiagnostics time, median over the first and the last 1,000 edits.
Usage: python3 bench/lsp/lsp_names_bench.py BUILD_DIR [--against OTHER_BUILD_DIR]
       [--edits N] (N defaults to 100,000)"""
import argparse
import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "lsp"))
from lsp_client import LspClient  # noqa: E402

BASE_TEXT = """int add(int a, int b) { return a + b; }
int main(string[] args) {
  int total = 0;
  for (int i = 0; i < 10; i++) total = add(total, i);
  return total;
}
"""
WINDOW = 1000


def edited(n):
    return BASE_TEXT + "int edited_function_%d(int parameter_%d) { int local_%d = parameter_%d; return local_%d; }\n" % (
        n, n, n, n, n)


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def wait_for_publish(client):
    while client.read_message(timeout=120).get("method") != "textDocument/publishDiagnostics":
        pass


def run_server(build, folder, edits):
    server = os.path.join(os.path.abspath(build), "bin", "kesl-lsp")
    path = os.path.join(folder, "alone.kesl")
    with open(path, "w") as f:
        f.write(BASE_TEXT)
    client = LspClient(server)
    client.initialize(folder)
    client.open(path, BASE_TEXT)
    wait_for_publish(client)
    times, rss = [], {}
    marks = {1, edits}
    marks.update(m for m in (1000, 10000, 30000) if m < edits)
    for n in range(1, edits + 1):
        start = time.perf_counter()
        client.change(path, edited(n), n + 1)
        wait_for_publish(client)
        times.append(time.perf_counter() - start)
        if n in marks:
            rss[n] = rss_kib(client.process.pid)
    client.close()
    first = statistics.median(times[:WINDOW]) * 1000
    last = statistics.median(times[-WINDOW:]) * 1000
    return rss, first, last


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--against", help="another build folder, measured in the same run")
    parser.add_argument("--edits", type=int, default=100000)
    options = parser.parse_args()
    builds = [("this build", options.build)]
    if options.against:
        builds.append(("against", options.against))
    print("kesl-lsp: %d edits of a module checked alone, each adding new names" % options.edits)
    results = {}
    for label, build in builds:
        with tempfile.TemporaryDirectory() as folder:
            results[label] = run_server(build, folder, options.edits)
        rss, first, last = results[label]
        print("%-10s RSS KiB by edits: %s   (last/first x%.3f)" % (
            label, ", ".join("%d: %d" % item for item in sorted(rss.items())),
            rss[options.edits] / rss[1]))
        print("%-10s latency median, first %d edits %.3f ms, last %d edits %.3f ms" % (
            label, WINDOW, first, WINDOW, last))
    if options.against:
        mine, theirs = results["this build"], results["against"]
        print("this build / against: RSS after the last edit x%.3f, latency (last %d) x%.3f" % (
            mine[0][options.edits] / theirs[0][options.edits], WINDOW, mine[2] / theirs[2]))


if __name__ == "__main__":
    main()
