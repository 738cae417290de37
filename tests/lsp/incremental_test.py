"""The language server re-checks only what an edit can affect, and answers exactly as a
full check does: two servers take the same table of edits, one as shipped and one made
to check the whole project on every edit (KESL_LSP_FULL_CHECKS), and after each edit
every published diagnostic, every hover and go-to answer on every identifier of every
module, the outlines and the completions at each line's start must be the same.
Usage: incremental_test.py KESL_LSP SOURCE_DIR"""
import json
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lsp_client import LspClient, path_uri  # noqa: E402
import protocol_test  # noqa: E402  (its identifier scanner)

SERVER = sys.argv[1]

PROJECT = """project { name = p;
  module { name = main; source = "main.kesl"; }
  module { name = shapes; source = "shapes.kesl"; }
  module { name = util; source = "util.kesl"; }
  target_c { kesl_runtime = "kesl_runtime"; } }
"""
ADDED_PROJECT = PROJECT.replace('  target_c', '  module { name = extra; source = "extra.kesl"; }\n  target_c')

SHAPES = """int first() { return 1; }
event Tick { int n; }
struct Point {
  int x;
  int y = 2;
  int sum() { return x + y; }
}
auto Clock {
  out Tick ticks;
  int count;
  step running {
    count = count + first();
    relax;
  }
  subauto watch { fixed idle { on Tick { count = count + 1; } } }
}
int scale(int v) { return v * 3; }
"""
UTIL = """int total(Point p) {
  int s = p.sum();
  return s + scale(p.x);
}
int broken(Point p) { return Point.missing; }
"""
MAIN = """int main(string[] args) {
  Point p;
  Clock c = new Clock();
  int t = total(p);
  return t - scale(1);
}
"""
EXTRA = """int extra_value() { return scale(2); }
"""


def replaced(old, new):
    def edit(text):
        assert old in text, (old, text)
        return text.replace(old, new, 1)
    return edit


# (what the edit is, the file, how its text changes), applied in order: each edit starts
# from the texts the ones before it left.
EDITS = [
    ("a body edit", "shapes.kesl", replaced("return x + y;", "return x * y;")),
    ("a field initialiser", "shapes.kesl", replaced("int y = 2;", "int y = 7;")),
    ("a step's body", "shapes.kesl", replaced("count + first();", "count + first() + 2;")),
    ("a subauto's body", "shapes.kesl", replaced("count = count + 1;", "count = count - 1; relax;")),
    ("lines added in a body move the declarations below it and the note pointing at one",
     "shapes.kesl", replaced("int first() { return 1; }", "int first() {\n  int one = 1;\n  return one;\n}")),
    ("lines removed", "shapes.kesl", replaced("int first() {\n  int one = 1;\n  return one;\n}",
                                              "int first() { return 1; }")),
    ("a new error in a body", "shapes.kesl", replaced("return x * y;", "return x * nothing;")),
    ("a second error in another body of the module", "shapes.kesl",
     replaced("return v * 3;", "return v * \"3\";")),
    ("one error fixed", "shapes.kesl", replaced("return x * nothing;", "return x * y;")),
    ("the other fixed", "shapes.kesl", replaced("return v * \"3\";", "return v * 3;")),
    ("the error of another module fixed in its body", "util.kesl",
     replaced("return Point.missing;", "return p.x;")),
    ("a body edit of the first module", "main.kesl", replaced("return t - scale(1);", "return t - scale(2);")),
    ("a local renamed", "main.kesl", replaced("int t = total(p);\n  return t", "int u = total(p);\n  return u")),
    ("a comment and blank lines", "util.kesl", replaced("int total", "// the sum\n\nint total")),
    ("a function renamed that others call", "shapes.kesl", replaced("int scale(int v)", "int scaled(int v)")),
    ("one caller follows the rename", "util.kesl", replaced("scale(p.x)", "scaled(p.x)")),
    ("the other follows", "main.kesl", replaced("scale(2)", "scaled(2)")),
    ("a field added", "shapes.kesl", replaced("  int x;\n", "  int x;\n  int z;\n")),
    ("the new field used in a body", "util.kesl", replaced("return p.x;", "return p.z;")),
    ("a syntax error in a body", "shapes.kesl", replaced("return x * y;", "return x * ;")),
    ("the syntax error fixed", "shapes.kesl", replaced("return x * ;", "return x * y;")),
    ("a type made to hold itself", "shapes.kesl", replaced("  int z;\n", "  Point z;\n")),
    ("and back", "shapes.kesl", replaced("  Point z;\n", "  int z;\n")),
    ("a module added to the project", "p.kslproj", lambda text: ADDED_PROJECT),
    ("a body edit in the added module", "extra.kesl", replaced("scale(2)", "scaled(2)")),
    ("a body edit after it", "shapes.kesl", replaced("return x * y;", "return y * x;")),
    ("the same text again", "shapes.kesl", lambda text: text),
    # A closed file is read from disk at every check: it is compared with the text checked.
    ("a file changed on disk and closed", "util.kesl", replaced("return p.z;", "return p.y;"), "disk"),
    ("a body edit beside the file on disk", "shapes.kesl", replaced("return y * x;", "return y + x;")),
    ("the closed file changed on disk", "util.kesl", replaced("return p.y;", "return p.q;"), "disk"),
    ("a body edit after it", "shapes.kesl", replaced("return y + x;", "return y - x;")),
]


class Editor:
    """A server with every file of the project open, taking whole-text edits."""

    def __init__(self, folder, full_checks):
        saved = dict(os.environ)
        os.environ.pop("KESL_LSP_FULL_CHECKS", None)
        if full_checks:
            os.environ["KESL_LSP_FULL_CHECKS"] = "1"
        try:
            self.client = LspClient(SERVER)
        finally:
            os.environ.clear()
            os.environ.update(saved)
        self.folder = folder
        self.versions = {}
        self.client.initialize(folder)
        self.client.notify("initialized", {})

    def path(self, name):
        return os.path.join(self.folder, name)

    def settle(self):
        """The diagnostics published since the last call, by URI (the latest of each)."""
        self.client.request("textDocument/documentSymbol",
                            {"textDocument": {"uri": path_uri(self.path("main.kesl"))}})
        published = {}
        for note in self.client.notifications:
            if note.get("method") == "textDocument/publishDiagnostics":
                published[note["params"]["uri"]] = note["params"]["diagnostics"]
        self.client.notifications.clear()
        return published

    def open(self, name, text):
        self.versions[name] = 1
        self.client.open(self.path(name), text)

    def change(self, name, text):
        self.versions[name] += 1
        self.client.change(self.path(name), text, self.versions[name])

    def close_file(self, name):
        if self.versions.pop(name, None) is not None:
            self.client.notify("textDocument/didClose", {"textDocument": {"uri": path_uri(self.path(name))}})

    def ask(self, method, name, line=None, character=None):
        params = {"textDocument": {"uri": path_uri(self.path(name))}}
        if line is not None:
            params["position"] = {"line": line, "character": character}
        return self.client.request(method, params).get("result")


def answers(editor, texts):
    """Every answer the editor gets on the texts: per module, the outline; per identifier,
    hover and definition; per line, the completions at its first column."""
    got = {}
    for name, text in sorted(texts.items()):
        if not name.endswith(".kesl"):
            continue
        got[(name, "outline")] = editor.ask("textDocument/documentSymbol", name)
        for line, column, identifier in protocol_test.identifiers(text):
            for method in ("textDocument/hover", "textDocument/definition"):
                got[(name, method, line, column)] = editor.ask(method, name, line, column)
        for line in range(text.count("\n") + 1):
            got[(name, "completion", line)] = editor.ask("textDocument/completion", name, line, 0)
    return got


class SameAsFullCheck(unittest.TestCase):
    def test_edits(self):
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        texts = {"p.kslproj": PROJECT, "shapes.kesl": SHAPES, "util.kesl": UTIL, "main.kesl": MAIN}
        for name, text in list(texts.items()) + [("extra.kesl", EXTRA)]:
            with open(os.path.join(folder, name), "w") as f:
                f.write(text)
        editors = {"shipped": Editor(folder, False), "full": Editor(folder, True)}
        for editor in editors.values():
            self.addCleanup(editor.client.close)
            for name, text in texts.items():
                editor.open(name, text)
        published = {kind: editor.settle() for kind, editor in editors.items()}
        self.assertEqual(published["shipped"], published["full"], "after opening the files")
        self.assertTrue(any(published["full"].values()), "the fixture starts with an error")
        for what, name, edit, *on_disk in EDITS:
            with self.subTest(edit=what):
                if name not in texts:  # a file on disk until now: the editor opens it
                    texts[name] = EXTRA
                    for editor in editors.values():
                        editor.open(name, EXTRA)
                texts[name] = edit(texts[name])
                if on_disk:  # written by another program, then closed in the editor
                    with open(os.path.join(folder, name), "w") as f:
                        f.write(texts[name])
                    if not any(name in editor.versions for editor in editors.values()):
                        continue  # no server checks until the next edit: nothing to compare
                    for editor in editors.values():
                        editor.close_file(name)
                else:
                    for editor in editors.values():
                        editor.change(name, texts[name])
                published = {kind: editor.settle() for kind, editor in editors.items()}
                self.assertEqual(published["shipped"], published["full"],
                                 "the published diagnostics after " + what + " of " + name +
                                 "\n" + json.dumps(texts, indent=1))
                got = {kind: answers(editor, texts) for kind, editor in editors.items()}
                differ = [key for key in got["full"] if got["full"][key] != got["shipped"].get(key)]
                self.assertEqual(differ, [], "answers differ after " + what + ": " + json.dumps(
                    [(key, got["shipped"].get(key), got["full"][key]) for key in differ[:3]],
                    indent=1))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
