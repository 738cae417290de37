"""The language server's memory on a project that lists one large file many times, against
the command line's, side by side in one run.

The project names one file of about MEGABYTES MB in ENTRIES module entries. kesl PROJECT's
peak resident memory (getrusage of that child) against kesl-lsp's resident memory once it
has checked the project after the file was opened, and its peak (the message that opens the
file and its parsed value hold the text while the document takes it). A server that holds each file's text
once stays within a small factor of the command line; one that holds a copy per entry
grows with the entries.
Usage: python3 bench/lsp/lsp_memory_bench.py BUILD_DIR [--megabytes M] [--entries N]
Prints the figures and their ratios (the goal: what the server holds within 2)."""
import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "lsp"))
from lsp_client import LspClient, path_uri  # noqa: E402

SOURCE_ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def write_project(folder, megabytes, entries):
    # Comments and one event type per line's worth of text would clash between the entries;
    # the large file is comments around nothing the entries could both declare.
    line = "// a line of the large file, which every module entry names: %08d\n"
    with open(os.path.join(folder, "big.kesl"), "w") as f:
        written, n = 0, 0
        while written < megabytes << 20:
            text = line % n
            f.write(text)
            written += len(text)
            n += 1
    with open(os.path.join(folder, "main.kesl"), "w") as f:
        f.write("int main(string[] args) { return 0; }\n")
    runtime = os.path.abspath(os.path.join(SOURCE_ROOT, "kesl_runtime"))
    with open(os.path.join(folder, "p.kslproj"), "w") as f:
        f.write("project {\n  name = big;\n  module = \"main.kesl\";\n")
        for k in range(entries):
            f.write('  module { name = m%d; source = "big.kesl"; }\n' % k)
        f.write('  module { name = runtime; source = "%s/kesl_runtime.kesl"; }\n' % runtime)
        f.write('  target_c { kesl_runtime = "%s"; exec = "true"; }\n}\n' % runtime)


def cli_peak_kib(kesl, folder):
    child = subprocess.Popen([kesl, "p.kslproj"], cwd=folder, stdout=subprocess.DEVNULL)
    _, _, usage = os.wait4(child.pid, 0)
    return usage.ru_maxrss


def server_kib(server, folder):
    client = LspClient(server)
    client.initialize(folder)
    client.open(os.path.join(folder, "big.kesl"))
    reply = client.request("textDocument/documentSymbol",
                           {"textDocument": {"uri": path_uri(os.path.join(folder, "big.kesl"))}},
                           timeout=600)
    if "result" not in reply:
        sys.exit("the request failed: %s" % reply)
    with open("/proc/%d/status" % client.process.pid) as status:
        fields = {l.split(":")[0]: int(l.split()[1]) for l in status if l.startswith(("VmHWM:", "VmRSS:"))}
    client.close()
    return fields["VmRSS"], fields["VmHWM"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--megabytes", type=int, default=20)
    parser.add_argument("--entries", type=int, default=50)
    parser.add_argument("--server", help="another kesl-lsp to measure (default: BUILD's)")
    options = parser.parse_args()
    build = os.path.abspath(options.build)
    server = options.server or os.path.join(build, "bin", "kesl-lsp")
    with tempfile.TemporaryDirectory() as folder:
        write_project(folder, options.megabytes, options.entries)
        cli = cli_peak_kib(os.path.join(build, "bin", "kesl"), folder)
        held, peak = server_kib(server, folder)
    print("%d entries of one %d MB file: kesl peak %d KiB; kesl-lsp holds %d KiB once checked "
          "(ratio %.2f), its peak %d KiB (ratio %.2f: reading the message takes the text twice)"
          % (options.entries, options.megabytes, cli, held, held / cli, peak, peak / cli))


if __name__ == "__main__":
    main()
