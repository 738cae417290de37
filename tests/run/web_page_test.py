#!/usr/bin/env python3
"""web_page_test.py --kesl KESL --runtime-dir DIR --runtime-lib LIB: a console program built
with the emcc preset runs in its page, NAME.html, in headless Chromium: the page shows what
the program wrote (UTF-8 text, a last line without a line end) and its exit status. The
page is served over http from a server on a port the kernel chooses, as a browser loads
the module beside a page only so; opened as a file, the page says it needs a server.
Prints "N passed, N failed".
"""

import argparse
import functools
import http.server
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "game" / "web"))
import devtools  # noqa: E402

PROGRAM = """int main(string[] args) {
  println("h\u00e9llo from the page");
  print("no line end");
  return 3;
}
"""
EXPECTED_OUTPUT = "h\u00e9llo from the page\nno line end"

passed = failed = 0


def check(description, condition):
    global passed, failed
    if condition:
        passed += 1
    else:
        failed += 1
        print(f"FAILED: {description}")


def build(args, work):
    (work / "main.kesl").write_text(PROGRAM)
    (work / "project.kslproj").write_text(
        "project {\n  name = page;\n  module = \"main.kesl\";\n"
        f"  module {{ name = kesl_runtime; source = \"{args.runtime_dir}/kesl_runtime.kesl\"; }}\n"
        f"  target_c {{ kesl_runtime = \"{args.runtime_dir}\"; compiler = emcc; lib = \"{args.runtime_lib}\"; }}\n"
        "}\n")
    command = [args.kesl, "project.kslproj"]
    built = subprocess.run(command, cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if built.returncode != 0:
        raise SystemExit(f"{' '.join(command)} failed:\n{built.stdout.decode(errors='replace')}")


class QUIET_HANDLER(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *arguments):
        pass


def text_of(element_id):
    """The expression of an element's text, empty while the page has no such element."""
    return f"((document.getElementById('{element_id}') || {{}}).textContent || '')"


def wait_for(browser, expression, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if browser.evaluate(expression):
            return True
        time.sleep(0.2)
    return False


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kesl", required=True)
    parser.add_argument("--runtime-dir", required=True)
    parser.add_argument("--runtime-lib", required=True)
    args = parser.parse_args()
    args.runtime_dir = str(Path(args.runtime_dir).resolve())
    args.runtime_lib = str(Path(args.runtime_lib).resolve())
    args.kesl = str(Path(args.kesl).resolve())
    with tempfile.TemporaryDirectory(prefix="kesl-web-page-") as scratch:
        work = Path(scratch)
        build(args, work)
        out = work / "out"
        handler = functools.partial(QUIET_HANDLER, directory=str(out))
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        try:
            with devtools.BROWSER() as browser:
                try:
                    port = server.server_address[1]
                    browser.command_result("Page.navigate", url=f"http://127.0.0.1:{port}/page.html")
                    ended = wait_for(browser, text_of("status") + ".startsWith('Exit status')")
                    status = browser.evaluate(text_of("status"))
                    output = browser.evaluate(text_of("output"))
                    check(f"the program ends in the page (status line '{status}')", ended)
                    check(f"the page shows the exit status 3 ('{status}')", status == "Exit status 3")
                    check(f"the page shows the program's output ({output!r})", output == EXPECTED_OUTPUT)
                    browser.command_result("Page.navigate", url=(out / "page.html").as_uri())
                    wait_for(browser, text_of("status") + ".includes('http')")
                    note = browser.evaluate(text_of("status"))
                    check(f"from a file URL the page asks for a server ('{note}')",
                          "python3 -m http.server" in note)
                except Exception as error:
                    print(f"FAILED: {type(error).__name__}: {error}")
                    print(f"{browser.command}\nThe browser's messages:\n" + browser.messages()[-4000:])
                    global failed
                    failed += 1
        finally:
            server.shutdown()
            server.server_close()
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
