"""The language server's change -> diagnostics time, a full check per edit against the
model updated in place, measured side by side in one run.

For generated projects of 1k, 10k and 100k lines (one error at the end of the last module):
two servers, one made to check the whole project on every edit (KESL_LSP_FULL_CHECKS set)
and one as shipped, take the same edits in turn, and the time from each didChange of the
last module to the last publishDiagnostics of its re-check is taken; the median of 25 edits
each. Body edits change a body (a new local and literal each time); declaration edits add a function, which every
module may call, so both servers check everything. Then the shipped server's resident
memory over 1,000 body edits of the 100k project, after 100 edits against after 1,000.
Usage: python3 bench/lsp/lsp_edit_bench.py BUILD_DIR [--quick]
(--quick: the 1k project, 5 edits and 50 for memory, to show the benchmark runs.)"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "lsp"))
from lsp_client import LspClient  # noqa: E402

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
QUICK = "--quick" in sys.argv[2:]
SERVER = os.path.join(BUILD, "bin", "kesl-lsp")
WRITER = os.path.join(BUILD, "bin", "write_generated_project")
EDITS = 5 if QUICK else 25
SIZES = [1000] if QUICK else [1000, 10000, 100000]
MEMORY_LINES = 1000 if QUICK else 100000
MEMORY_EDITS = 50 if QUICK else 1000
MEMORY_FIRST = 10 if QUICK else 100
ERROR_LINE = "int unchecked_edit() { return undeclared_name; }\n"


def write_project(lines, folder):
    last = subprocess.run([WRITER, str(lines), folder], check=True, capture_output=True,
                          text=True).stdout.strip()
    modules = sorted(f for f in os.listdir(folder) if f.endswith(".kesl"))
    return os.path.join(folder, last), len(modules)


def body_edit(text, n):
    """A body with a local and a literal no earlier edit had: each check interns new names."""
    assert text.endswith(ERROR_LINE)
    return (text[:-len(ERROR_LINE)] +
            "int unchecked_edit() { int v%d = %d; return undeclared_name + v%d; }\n" % (n, n, n))


def declaration_edit(text, n):
    return text + "int edit_%d() { return %d; }\n" % (n % 2, n)


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


class EditedServer:
    """A kesl-lsp with the last module open; change() times one edit to its diagnostics."""

    def __init__(self, folder, last, modules, full_checks):
        env = dict(os.environ)
        env.pop("KESL_LSP_FULL_CHECKS", None)
        if full_checks:
            env["KESL_LSP_FULL_CHECKS"] = "1"
        saved = os.environ.copy()
        os.environ.clear()
        os.environ.update(env)
        try:
            self.client = LspClient(SERVER)
        finally:
            os.environ.clear()
            os.environ.update(saved)
        self.client.initialize(folder)
        self.last, self.modules, self.version = last, modules, 1
        with open(last) as f:
            self.text = f.read()
        self.client.open(last, self.text)
        self.wait()

    def wait(self):
        got = 0
        while got < self.modules + 1:  # every module and the project file
            message = self.client.read_message(timeout=300)
            if message.get("method") == "textDocument/publishDiagnostics":
                got += 1

    def change(self, text):
        self.version += 1
        start = time.perf_counter()
        self.client.change(self.last, text, self.version)
        self.wait()
        return time.perf_counter() - start

    def close(self):
        self.client.close()


def compare(folder, last, modules, edit):
    full = EditedServer(folder, last, modules, True)
    shipped = EditedServer(folder, last, modules, False)
    times = {"full": [], "shipped": []}
    for n in range(EDITS):
        for name, server in (("full", full), ("shipped", shipped)):
            times[name].append(server.change(edit(server.text, n)))
    full.close()
    shipped.close()
    return statistics.median(times["full"]), statistics.median(times["shipped"])


def memory(folder, last, modules):
    server = EditedServer(folder, last, modules, False)
    rss = {}
    for n in range(1, MEMORY_EDITS + 1):
        server.change(body_edit(server.text, n))
        if n in (MEMORY_FIRST, MEMORY_EDITS):
            rss[n] = rss_kib(server.client.process.pid)
    server.close()
    return rss


def main():
    print("kesl-lsp: didChange of the last module -> its publishDiagnostics, median of %d "
          "edits; full: the whole project checked per edit, shipped: as it runs" % EDITS)
    for lines in SIZES:
        with tempfile.TemporaryDirectory() as folder:
            last, modules = write_project(lines, folder)
            for kind, edit in (("body", body_edit), ("declaration", declaration_edit)):
                full, shipped = compare(folder, last, modules, edit)
                print("%7d lines  %3d modules  %-11s edit   full %8.2f ms   shipped %8.2f ms   "
                      "shipped/full %.3f" % (lines, modules, kind, full * 1000, shipped * 1000,
                                             shipped / full))
    with tempfile.TemporaryDirectory() as folder:
        last, modules = write_project(MEMORY_LINES, folder)
        rss = memory(folder, last, modules)
        print("%7d lines: shipped server RSS after %d body edits %d KiB, after %d %d KiB (x%.3f)"
              % (MEMORY_LINES, MEMORY_FIRST, rss[MEMORY_FIRST], MEMORY_EDITS, rss[MEMORY_EDITS],
                 rss[MEMORY_EDITS] / rss[MEMORY_FIRST]))


if __name__ == "__main__":
    main()
