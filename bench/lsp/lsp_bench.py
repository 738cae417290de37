"""The language server against the compiler, measured side by side in one run.

For generated projects of 1k, 10k and 100k lines (with one error at the end of the last
module, so that kesl checks everything and writes no C): the time from a didChange of the
last module to the last publishDiagnostics of the re-check, against `kesl PROJECT` run from
the command line (process start included, as a user runs it), best of several runs each.
Then the server's resident memory during 1,000 edits of the 10k project (each adds a new
literal), against after the first edit.
Usage: python3 bench/lsp/lsp_bench.py BUILD_DIR [--quick]
(--quick: the 1k project and 20 edits only, to show the benchmark runs.)"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "lsp"))
from lsp_client import LspClient, path_uri  # noqa: E402

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
QUICK = "--quick" in sys.argv[2:]
KESL = os.path.join(BUILD, "bin", "kesl")
SERVER = os.path.join(BUILD, "bin", "kesl-lsp")
WRITER = os.path.join(BUILD, "bin", "write_generated_project")
RUNS = 7
EDITS = 20 if QUICK else 1000
SIZES = [1000] if QUICK else [1000, 10000, 100000]
MEMORY_SIZE = 1000 if QUICK else 10000


def write_project(lines, folder):
    last = subprocess.run([WRITER, str(lines), folder], check=True, capture_output=True,
                          text=True).stdout.strip()
    modules = sorted(f for f in os.listdir(folder) if f.endswith(".kesl"))
    return os.path.join(folder, last), len(modules)


def kesl_seconds(folder):
    best = None
    for _ in range(RUNS):
        start = time.perf_counter()
        subprocess.run([KESL, "generated.kslproj"], cwd=folder, stdout=subprocess.DEVNULL)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best


def wait_for_publishes(client, count):
    got = 0
    while got < count:
        message = client.read_message(timeout=120)
        if message.get("method") == "textDocument/publishDiagnostics":
            got += 1


def edited(text, n):
    return text + "int edit_%d() { return %d; }\n" % (n % 2, n)


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def server_run(folder, last, modules, edits):
    """Best didChange-to-publish seconds over RUNS edits, and RSS after edit 1 and the last."""
    client = LspClient(SERVER)
    client.initialize(folder)
    with open(last) as f:
        text = f.read()
    client.open(last, text)
    wait_for_publishes(client, modules + 1)  # every module and the project file
    best, rss, version = None, {}, 1
    for n in range(max(edits, RUNS)):
        version += 1
        start = time.perf_counter()
        client.change(last, edited(text, n), version)
        wait_for_publishes(client, modules + 1)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
        if n + 1 in (1, 100, 300, edits) and n < edits:
            rss[n + 1] = rss_kib(client.process.pid)
    client.close()
    return best, rss


def main():
    print("kesl-lsp: didChange -> publishDiagnostics (whole project re-checked) against "
          "kesl PROJECT from the command line; best of %d" % RUNS)
    for lines in SIZES:
        with tempfile.TemporaryDirectory() as folder:
            last, modules = write_project(lines, folder)
            cli = kesl_seconds(folder)
            server, rss = server_run(folder, last, modules, EDITS if lines == MEMORY_SIZE else RUNS)
            print("%7d lines  %3d modules   kesl %8.2f ms   server %8.2f ms   ratio %.2f"
                  % (lines, modules, cli * 1000, server * 1000, server / cli))
            if lines == MEMORY_SIZE:
                print("         server RSS by edits: " + ", ".join(
                    "%d: %d KiB (x%.3f)" % (n, kib, kib / rss[1]) for n, kib in sorted(rss.items())))


if __name__ == "__main__":
    main()
