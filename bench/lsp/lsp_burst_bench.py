"""A burst of edits against one edit, side by side in one run of kesl-lsp.

On a generated project of 10,000 lines: the time from one didChange of the last module (its
whole text) to the answer of a request sent right after it, which the server gives on the
newest text, best of several runs; then the same for EDITS didChanges sent back to back
before the request. A server that checks only the newest pending text answers the burst in
about the time of one edit; one that checks every version takes EDITS times as long.
Usage: python3 bench/lsp/lsp_burst_bench.py BUILD_DIR [--lines N] [--edits K] [--server PATH]
Prints the ratio burst / one edit (the goal: within 3) and the checks the burst cost."""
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


def answered(client, last, texts, version):
    """Sends each text as a didChange, then a request; seconds until its answer. The
    messages are encoded before the clock starts and written at once by a thread, so that
    the server's publishes are read meanwhile and never block it."""
    request_id = client.next_id
    client.next_id += 1
    changes = []
    for text in texts:
        version += 1
        changes.append({"jsonrpc": "2.0", "method": "textDocument/didChange", "params": {
            "textDocument": {"uri": path_uri(last), "version": version},
            "contentChanges": [{"text": text}]}})
    request = {"jsonrpc": "2.0", "id": request_id, "method": "textDocument/documentSymbol",
               "params": {"textDocument": {"uri": path_uri(last)}}}
    frames = b""
    for message in changes + [request]:
        body = json.dumps(message).encode()
        frames += b"Content-Length: %d\r\n\r\n" % len(body) + body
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
    return elapsed, version, checks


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
        with open(last) as f:
            text = f.read()
        client = LspClient(server)
        client.initialize(folder)
        client.open(last, text)
        version, one = 1, None
        for n in range(RUNS):
            elapsed, version, _ = answered(client, last, [edited(text, n)], version)
            one = elapsed if one is None else min(one, elapsed)
        burst, version, checks = answered(client, last,
                                          [edited(text, n) for n in range(options.edits)], version)
        client.close()
    print("kesl-lsp, %d lines: one edit %.3f s (best of %d), a burst of %d edits %.3f s "
          "(%d checks), ratio %.2f"
          % (options.lines, one, RUNS, options.edits, burst, checks, burst / one))


if __name__ == "__main__":
    main()
