"""Protocol-level tests of kesl-lsp: each request on the test project, project discovery,
and the robustness cases (bad frames, bad JSON, unknown methods, order of messages).
Usage: protocol_test.py KESL_LSP SOURCE_DIR"""
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lsp_client import LspClient, path_uri  # noqa: E402

SERVER = sys.argv[1]
TREE = os.path.abspath(sys.argv[2])
PROJECT = os.path.join(TREE, "tests", "lsp", "project")
PLAY = os.path.join(PROJECT, "src", "play.kesl")
PLAYER = os.path.join(PROJECT, "src", "player.kesl")


def position(path, line, character):
    return {"textDocument": {"uri": path_uri(path)}, "position": {"line": line, "character": character}}


class ServerCase(unittest.TestCase):
    def setUp(self):
        self.client = LspClient(SERVER)
        self.addCleanup(self.client.close)

    def start(self, root=PROJECT):
        self.assertIn("result", self.client.initialize(root))
        self.client.notify("initialized", {})


class Requests(ServerCase):
    def setUp(self):
        super().setUp()
        self.start()
        self.client.open(PLAY)
        self.assertEqual(self.client.diagnostics_for(path_uri(PLAY)), [])
        self.assertEqual(self.client.diagnostics_for(path_uri(PLAYER)), [])

    def test_definition_and_hover(self):
        # (line, character) in play.kesl -> (declaring file, 0-based line, character, hover)
        cases = [
            ((3, 17), (PLAYER, 7, 6, "int Player.add(int,out string)")),  # method
            ((3, 21), (PLAYER, 26, 4, "int twice(int)")),  # global function
            ((1, 3), (PLAYER, 4, 7, "struct Player")),  # type
            ((5, 5), (PLAYER, 5, 6, "int Player.score")),  # field
            ((3, 31), (PLAY, 2, 9, "string said")),  # local
            ((4, 19), (PLAYER, 14, 5, "auto Referee")),  # type after new
            ((0, 19), (PLAY, 0, 18, "string[] args")),  # parameter
        ]
        for (line, character), (path, target_line, target_character, text) in cases:
            with self.subTest(line=line, character=character):
                found = self.client.request("textDocument/definition", position(PLAY, line, character))["result"]
                self.assertEqual(found["uri"], path_uri(path))
                self.assertEqual(found["range"]["start"], {"line": target_line, "character": target_character})
                hover = self.client.request("textDocument/hover", position(PLAY, line, character))["result"]
                self.assertEqual(hover["contents"]["value"], text)

    def test_definitions_inside_a_module(self):
        self.client.open(PLAYER)
        self.client.diagnostics_for(path_uri(PLAYER))
        # (line, character) in player.kesl -> (0-based line, character, hover)
        cases = [
            ((8, 20), (7, 14, "int points")),  # parameter, in "score + points"
            ((9, 6), (7, 33, "out string said")),  # out parameter
            ((22, 10), (17, 7, "step Referee.waiting")),  # goto target step
            ((18, 6), (16, 6, "int Referee.rounds")),  # field read plainly in a step
            ((26, 27), (26, 14, "int x")),  # parameter in a one-line body
        ]
        for (line, character), (target_line, target_character, text) in cases:
            with self.subTest(line=line, character=character):
                found = self.client.request("textDocument/definition", position(PLAYER, line, character))["result"]
                self.assertEqual(found["uri"], path_uri(PLAYER))
                self.assertEqual(found["range"]["start"], {"line": target_line, "character": target_character})
                hover = self.client.request("textDocument/hover", position(PLAYER, line, character))["result"]
                self.assertEqual(hover["contents"]["value"], text)

    def test_no_symbol_under_the_cursor(self):
        for line, character in [(4, 15), (0, 0), (40, 3), (3, 100)]:
            with self.subTest(line=line, character=character):
                for method in ["textDocument/definition", "textDocument/hover"]:
                    self.assertIsNone(self.client.request(method, position(PLAY, line, character))["result"])

    def test_document_symbols(self):
        self.client.open(PLAYER)
        self.client.diagnostics_for(path_uri(PLAYER))
        symbols = self.client.request("textDocument/documentSymbol",
                                      {"textDocument": {"uri": path_uri(PLAYER)}})["result"]
        outline = [(s["name"], [c["name"] for c in s.get("children", [])]) for s in symbols]
        self.assertEqual(outline, [("Hit", ["damage"]), ("Player", ["score", "name", "add"]),
                                   ("Referee", ["hits", "rounds", "waiting", "done"]), ("twice", [])])
        player = symbols[1]
        self.assertEqual(player["selectionRange"]["start"], {"line": 4, "character": 7})

    def test_completion(self):
        def labels(text, line, character):
            self.client.change(PLAY, text)
            self.client.diagnostics_for(path_uri(PLAY))
            items = self.client.request("textDocument/completion", position(PLAY, line, character))["result"]
            return [item["label"] for item in items]
        original = open(PLAY).read()
        self.assertEqual(labels(original, 5, 4), ["add", "name", "score"])
        # While typing, the line does not parse: the last checked model still answers.
        typing = original.replace("  p.score = total;", "  p.")
        self.assertEqual(labels(typing, 5, 4), ["add", "name", "score"])
        # A receiver that the line of the last checked model does not name: a local declared
        # above, a parameter.
        self.assertEqual(labels(original.replace("  p.score = total;", "  said."), 5, 7), ["length"])
        self.assertEqual(labels(original.replace("  p.score = total;", "  args."), 5, 7), ["length"])
        # After an element of an array: the element type's members; after the array, its own.
        elements = original.replace("  p.score = total;", "  args[0].")
        self.assertEqual(labels(elements, 5, 10), ["length"])
        self.assertEqual(labels(elements.replace("args[0].", "args[said.length]."), 5, 20), ["length"])
        self.assertEqual(labels(original.replace("  p.score = total;", "  args[0][1]."), 5, 13), [])
        in_scope = labels(original, 5, 2)
        for name in ["p", "said", "total", "args", "Player", "Referee", "twice", "main", "int"]:
            self.assertIn(name, in_scope)

    def test_completion_on_locals_only_in_the_buffer(self):
        # The declaration and the "." arrive in one edit: the text does not parse, and the
        # last model that checked has never seen the receiver (or saw it with another type).
        original = open(PLAY).read()
        referee = ["hits", "rounds"]
        # (text replacing "  p.score = total;", 0-based line and character of the cursor)
        cases = [
            ("  Referee q = new Referee();\n  q.", (6, 4), referee),  # statements follow
            ("  Referee q = new Referee();\n  q.ro", (6, 6), referee),  # a member half typed
            ("  Referee q = new Referee(); q.", (5, 31), referee),  # on the declaration's line
            ("  Referee q = new Referee();\n  int n = twice(q.)", (6, 18), referee),  # in a call
            ("  Referee q = new Referee();\n\n\n  if (total > 0) { q. }", (8, 21), referee),
            ("  Referee[] qs = new Referee[2];\n  qs[0].", (6, 8), referee),  # an element
        ]
        for replacement, (line, character), expected in cases:
            with self.subTest(replacement=replacement):
                self.client.change(PLAY, original.replace("  p.score = total;", replacement))
                self.assertNotEqual(self.client.diagnostics_for(path_uri(PLAY)), [])
                items = self.client.request("textDocument/completion",
                                            position(PLAY, line, character))["result"]
                self.assertEqual([item["label"] for item in items], expected)
        # At the end of the body, before its closing brace.
        at_end = original.replace("  return 0;\n", "  return 0;\n  Referee q = new Referee();\n  q.\n")
        self.client.change(PLAY, at_end)
        self.client.diagnostics_for(path_uri(PLAY))
        items = self.client.request("textDocument/completion", position(PLAY, 8, 4))["result"]
        self.assertEqual([item["label"] for item in items], referee)
        # A local renamed in the same edit: the buffer's type answers, not the stale model's.
        renamed = original.replace("  Player p;", "  Referee p = new Referee();").replace(
            "  p.score = total;", "  p.")
        self.client.change(PLAY, renamed.replace("p.add(twice(3), said)", "0"))
        self.client.diagnostics_for(path_uri(PLAY))
        items = self.client.request("textDocument/completion", position(PLAY, 5, 4))["result"]
        self.assertEqual([item["label"] for item in items], referee)

    def test_diagnostics_follow_edits_with_notes(self):
        original = open(PLAY).read()
        # A second main clashes with the first: the message has a note on the first.
        self.client.change(PLAY, original + "int main(string[] b) { return 1; }\n")
        diagnostics = self.client.diagnostics_for(path_uri(PLAY))
        self.assertEqual(len(diagnostics), 1, diagnostics)
        self.assertEqual(diagnostics[0]["range"]["start"]["line"], 8)
        related = diagnostics[0].get("relatedInformation", [])
        self.assertEqual([r["location"]["range"]["start"]["line"] for r in related], [0])
        self.client.change(PLAY, original.replace("int total", "int total int"), version=3)
        diagnostics = self.client.diagnostics_for(path_uri(PLAY))
        self.assertEqual([d["range"]["start"]["line"] for d in diagnostics], [3])
        self.client.change(PLAY, original, version=4)
        self.assertEqual(self.client.diagnostics_for(path_uri(PLAY)), [])

    def test_large_texts_with_escapes_and_wide_characters(self):
        # Texts this large are decoded apart from the JSON reader: the lines and the
        # columns (in UTF-16 units) must come out as for a small text.
        with open(PLAY) as f:
            original = f.read()
        filler = "// \u00e9\U0001F600 \"quoted\" back\\slash\ttab\n" * 400
        wide = "int w() { string s = \"\U0001F600\U0001F600\"; return nothing; }\n"
        for version, text in enumerate([original + filler + wide, filler + original + wide]):
            with self.subTest(version=version):
                self.client.change(PLAY, text, version=version + 2)
                diagnostics = self.client.diagnostics_for(path_uri(PLAY))
                self.assertEqual([d["message"] for d in diagnostics],
                                 ["'nothing': undeclared identifier"])
                # The diagnostic runs to the end of its line, counted in UTF-16 units.
                end = {"line": text.count("\n") - 1,
                       "character": len(wide.rstrip("\n").encode("utf-16-le")) // 2}
                self.assertEqual(diagnostics[0]["range"]["end"], end)
        self.client.change(PLAY, filler + original, version=9)
        self.assertEqual(self.client.diagnostics_for(path_uri(PLAY)), [])
        found = self.client.request("textDocument/definition", position(PLAY, 400 + 3, 21))["result"]
        self.assertEqual(found["uri"], path_uri(PLAYER))

    def test_incremental_change(self):
        self.client.notify("textDocument/didChange", {
            "textDocument": {"uri": path_uri(PLAY), "version": 2},
            "contentChanges": [{"range": {"start": {"line": 3, "character": 26},
                                          "end": {"line": 3, "character": 27}}, "text": "\"x\""}]})
        diagnostics = self.client.diagnostics_for(path_uri(PLAY))
        self.assertEqual(diagnostics[0]["message"], "'void twice(string)': function not found")


    def test_a_burst_of_edits_ends_on_the_newest_text(self):
        # Sent in one write: whole texts (each replacing the ones before, so the server may
        # drop those unread), then an incremental edit on the last whole text, then a
        # request. The answer and the diagnostics are those of the final text alone.
        with open(PLAY) as f:
            original = f.read()
        broken = original.replace("int total", "int total int")
        frames = b""
        messages = []
        for version in range(2, 40):
            text = broken if version % 2 else original + "int main(string[] b) { return 1; }\n"
            messages.append({"jsonrpc": "2.0", "method": "textDocument/didChange", "params": {
                "textDocument": {"uri": path_uri(PLAY), "version": version},
                "contentChanges": [{"text": text}]}})
        messages.append({"jsonrpc": "2.0", "method": "textDocument/didChange", "params": {
            "textDocument": {"uri": path_uri(PLAY), "version": 40},
            "contentChanges": [{"text": original},
                               {"range": {"start": {"line": 3, "character": 26},
                                          "end": {"line": 3, "character": 27}}, "text": "\"x\""}]}})
        messages.append({"jsonrpc": "2.0", "id": 900, "method": "textDocument/documentSymbol",
                         "params": {"textDocument": {"uri": path_uri(PLAY)}}})
        for message in messages:
            body = json.dumps(message).encode()
            frames += b"Content-Length: %d\r\n\r\n" % len(body) + body
        self.client.send_raw(frames)
        self.assertIn("result", self.client.response_to(900))
        latest = None
        for n in self.client.notifications:
            if n["method"] == "textDocument/publishDiagnostics" and n["params"]["uri"] == path_uri(PLAY):
                latest = n["params"]["diagnostics"]
        self.client.notifications.clear()
        # The same final text reached one edit at a time gives the same diagnostics.
        self.client.change(PLAY, original, version=41)
        self.client.diagnostics_for(path_uri(PLAY))
        self.client.notify("textDocument/didChange", {
            "textDocument": {"uri": path_uri(PLAY), "version": 42},
            "contentChanges": [{"range": {"start": {"line": 3, "character": 26},
                                          "end": {"line": 3, "character": 27}}, "text": "\"x\""}]})
        one_by_one = self.client.diagnostics_for(path_uri(PLAY))
        self.assertEqual(latest, one_by_one)
        self.assertEqual(latest[0]["message"], "'void twice(string)': function not found")


    def test_a_burst_across_two_documents_ends_on_their_newest_texts(self):
        # Whole texts of both files in turn, in one write, then a request: the diagnostics
        # last published for each file are those a fresh server gives for the final texts.
        with open(PLAY) as f:
            play = f.read()
        with open(PLAYER) as f:
            player = f.read()
        self.client.open(PLAYER)
        self.client.diagnostics_for(path_uri(PLAYER))
        variants = {
            PLAY: [play.replace("int total", "int total int"), play + "int main(string[] b) { return 1; }\n",
                   play.replace("twice", "thrice")],
            PLAYER: [player + "int thrice(int x) { return 3 * x; }\n", player.replace("int twice", "int twice int"),
                     player],
        }
        messages, final = [], {}
        for version in range(2, 60):
            path = PLAY if version % 2 else PLAYER
            final[path] = variants[path][version % 3]
            messages.append({"jsonrpc": "2.0", "method": "textDocument/didChange", "params": {
                "textDocument": {"uri": path_uri(path), "version": version},
                "contentChanges": [{"text": final[path]}]}})
        messages.append({"jsonrpc": "2.0", "id": 901, "method": "textDocument/documentSymbol",
                         "params": {"textDocument": {"uri": path_uri(PLAY)}}})
        frames = b""
        for message in messages:
            body = json.dumps(message).encode()
            frames += b"Content-Length: %d\r\n\r\n" % len(body) + body
        self.client.send_raw(frames)
        self.assertIn("result", self.client.response_to(901))
        latest = {}
        for n in self.client.notifications:
            if n["method"] == "textDocument/publishDiagnostics":
                latest[n["params"]["uri"]] = n["params"]["diagnostics"]
        fresh = LspClient(SERVER)
        self.addCleanup(fresh.close)
        fresh.initialize(PROJECT)
        fresh.open(PLAY, final[PLAY])
        fresh.open(PLAYER, final[PLAYER])
        self.assertIn("result", fresh.request("textDocument/documentSymbol",
                                              {"textDocument": {"uri": path_uri(PLAY)}}))
        expected = {}
        for n in fresh.notifications:
            if n["method"] == "textDocument/publishDiagnostics":
                expected[n["params"]["uri"]] = n["params"]["diagnostics"]
        self.assertEqual(latest[path_uri(PLAY)], expected[path_uri(PLAY)])
        self.assertEqual(latest[path_uri(PLAYER)], expected[path_uri(PLAYER)])
        self.assertNotEqual(expected[path_uri(PLAY)], [])


class Discovery(ServerCase):
    def test_project_found_above_the_file_and_paths_from_its_folder(self):
        # Started in another working directory: paths resolve from the project's folder.
        self.start(root=tempfile.gettempdir())
        self.client.open(PLAYER)
        self.assertEqual(self.client.diagnostics_for(path_uri(PLAYER)), [])
        self.assertEqual(self.client.diagnostics_for(path_uri(PLAY)), [])

    def test_file_in_no_project_is_checked_alone(self):
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        lone = os.path.join(folder, "lone.kesl")
        with open(lone, "w") as f:
            f.write("int f() { return g(); }\n")
        self.start(root=folder)
        self.client.open(lone)
        diagnostics = self.client.diagnostics_for(path_uri(lone))
        self.assertEqual([d["message"] for d in diagnostics], ["'g': undeclared identifier"])

    def test_library_modules_resolve_like_any_module(self):
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        runtime = os.path.join(TREE, "kesl_runtime")
        with open(os.path.join(folder, "p.kslproj"), "w") as f:
            f.write(f'project {{ name = p; module = "main.kesl";\n'
                    f'  module {{ name = kesl_runtime; source = "{runtime}/kesl_runtime.kesl"; }}\n'
                    f'  module {{ name = kesl_text; source = "{runtime}/kesl_text.kesl"; }}\n'
                    f'  target_c {{ kesl_runtime = "{runtime}"; }} }}\n')
        source = os.path.join(folder, "main.kesl")
        text = ("int main(string[] args) {\n"
                "  StringBuilder b = new StringBuilder();\n"
                "  b.append(concat(\"a\", \"b\"));\n"
                "  return 0;\n"
                "}\n")
        with open(source, "w") as f:
            f.write(text)
        self.start(root=folder)
        self.client.open(source)
        self.assertEqual(self.client.diagnostics_for(path_uri(source)), [])
        hover = self.client.request("textDocument/hover", position(source, 2, 12))["result"]
        self.assertEqual(hover["contents"]["value"], "string concat(string,string)")
        found = self.client.request("textDocument/definition", position(source, 2, 12))["result"]
        self.assertEqual(found["uri"], path_uri(os.path.join(runtime, "kesl_text.kesl")))
        members = self.client.request("textDocument/completion", position(source, 2, 4))["result"]
        for name in ["append", "to_string", "length", "clear"]:
            self.assertIn(name, [item["label"] for item in members])
        in_scope = self.client.request("textDocument/completion", position(source, 3, 2))["result"]
        for name in ["concat", "split", "parse_int", "StringBuilder", "println"]:
            self.assertIn(name, [item["label"] for item in in_scope])

    def test_workspace_root_fallback_for_module_paths(self):
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        os.makedirs(os.path.join(folder, "proj"))
        os.makedirs(os.path.join(folder, "src"))
        with open(os.path.join(folder, "proj", "p.kslproj"), "w") as f:
            f.write('project { name = p; module { name = a; source = "src/a.kesl"; } }\n')
        source = os.path.join(folder, "src", "a.kesl")
        with open(source, "w") as f:
            f.write("int main(string[] args) { return x; }\n")
        self.start(root=folder)
        # The project file is in no folder above the source: opening it checks its modules.
        self.client.open(os.path.join(folder, "proj", "p.kslproj"))
        diagnostics = self.client.diagnostics_for(path_uri(source))
        self.assertEqual([d["message"] for d in diagnostics], ["'x': undeclared identifier"])

    def test_game_opened_from_the_top_of_the_tree(self):
        # KeslGame.kslproj (in game/modules) names its modules from game/, where kesl runs:
        # opened with the workspace at the top of the tree, every module checks clean.
        game = os.path.join(TREE, "game", "modules")
        self.start(root=TREE)
        ball = os.path.join(game, "game_ball.kesl")
        self.client.open(ball)
        for name in ["game_ball", "game", "game_ctrl", "engine", "eng_graphics"]:
            with self.subTest(module=name):
                uri = path_uri(os.path.join(game, name + ".kesl"))
                self.assertEqual(self.client.diagnostics_for(uri), [])
        found = self.client.request("textDocument/definition", position(ball, 0, 0))
        self.assertNotIn("error", found)

    def test_out_lists_in_subscriptions(self):
        # `s.notes += l;` and `-=`: the out list resolves, its owner declared before or after
        # the statement, and the automaton's own list without an owner.
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        text = ("event Note { }\n"
                "auto Listener { step { on Note { } relax; } }\n"
                "int main(string[] args) {\n"
                "  Store s = new Store();\n"
                "  Listener l = new Listener();\n"
                "  s.notes += l;\n"
                "  s.notes -= l;\n"
                "  return 0;\n"
                "}\n"
                "auto Store {\n"
                "  out Note notes;\n"
                "  void wire(Listener l) { notes += l; }\n"
                "}\n")
        source = os.path.join(folder, "main.kesl")
        with open(source, "w") as f:
            f.write(text)
        self.start(root=folder)
        self.client.open(source)
        self.assertEqual(self.client.diagnostics_for(path_uri(source)), [])
        for line, character in [(5, 5), (6, 5), (11, 27)]:
            with self.subTest(line=line):
                found = self.client.request("textDocument/definition", position(source, line, character))["result"]
                self.assertIsNotNone(found)
                self.assertEqual(found["range"]["start"]["line"], 10)
                hover = self.client.request("textDocument/hover", position(source, line, character))["result"]
                self.assertIsNotNone(hover)
                self.assertIn("notes", hover["contents"]["value"])

    def test_module_names_with_parentheses(self):
        # "f(1): ..." is module f at line 1, not module "f(1)" without a line: the records
        # name their module and line, whatever characters the names hold.
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        with open(os.path.join(folder, "p.kslproj"), "w") as f:
            f.write('project { name = p;\n  module { name = f; source = "f.kesl"; }\n'
                    '  module { name = "f(1)"; source = "f1.kesl"; }\n}\n')
        sources = {"f.kesl": "int g() { return x; }\n",
                   "f1.kesl": "int main(string[] args) {\n  return 0;\n}\nint h() { return y; }\n"}
        for name, text in sources.items():
            with open(os.path.join(folder, name), "w") as f:
                f.write(text)
        self.start(root=folder)
        self.client.open(os.path.join(folder, "f.kesl"))
        found = {}
        for name in sources:
            uri = path_uri(os.path.join(folder, name))
            found[name] = [(d["range"]["start"]["line"], d["code"], d["message"])
                           for d in self.client.diagnostics_for(uri)]
        self.assertEqual(found, {"f.kesl": [(0, "KSL1008", "'x': undeclared identifier")],
                                 "f1.kesl": [(3, "KSL1008", "'y': undeclared identifier")]})

    def test_syntax_error_range_starts_at_its_token(self):
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        lone = os.path.join(folder, "lone.kesl")
        self.start(root=folder)
        self.client.open(lone, "int f() {\n  int a = 1 2;\n  return a;\n}\n")
        diagnostics = self.client.diagnostics_for(path_uri(lone))
        self.assertEqual([(d["range"]["start"], d["code"]) for d in diagnostics],
                         [({"line": 1, "character": 12}, "KSL1001")], diagnostics)

    def test_project_file_errors_on_the_project_file(self):
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        project = os.path.join(folder, "bad.kslproj")
        self.start(root=folder)
        self.client.open(project, "project {\n  name = 5 5;\n}\n")
        diagnostics = self.client.diagnostics_for(path_uri(project))
        self.assertEqual(len(diagnostics), 1)
        self.assertTrue(diagnostics[0]["message"].startswith("Line 2: "), diagnostics)


KEYWORDS = set(re.findall(r'KEYWORD\(\w+, "(\w+)"\)',
                          open(os.path.join(TREE, "compiler", "frontend", "tokens.def")).read()))
# Comments and literals are skipped whole; group 1 is an identifier.
TOKEN = re.compile(r"//[^\n]*|/\*.*?\*/|\"(?:\\.|[^\"\\\n])*\"|'(?:\\.|[^'\\\n])*'|[0-9][0-9A-Za-z_.]*"
                   r"|([A-Za-z_$`\x80-\U0010ffff][A-Za-z0-9_$`\x80-\U0010ffff]*)|\S", re.S)


def identifiers(text):
    """(0-based line, UTF-16 column, name) of every identifier outside comments and literals."""
    for match in TOKEN.finditer(text):
        name = match.group(1)
        if name and name not in KEYWORDS:
            start = match.start(1)
            line_start = text.rfind("\n", 0, start) + 1
            column = len(text[line_start:start].encode("utf-16-le")) // 2
            yield text.count("\n", 0, start), column, name


class HoverEverywhere(ServerCase):
    """Every identifier of a module that checks without errors names a declaration the
    checker resolved (a type, function, member, step, out list, local or parameter, or a
    name being declared), so hover answers for each one."""

    FIXTURE = ("event Note { }\n"
               "auto Listener { step { on Note { } relax; } }\n"
               "auto Store {\n"
               "  out Note notes;\n"
               "  step { on Note { string tag = \"a\"; relax step; print(tag); } }\n"
               "  subauto watcher { fixed idle { on Note { relax busy; } } fixed busy { relax idle; } }\n"
               "  subauto poster { fixed { on Note { post Note() to watcher;\n"
               "    send Note() to watcher; } } }\n"
               "}\n"
               "int count(int limit) {\n"
               "  int n = 0;\n"
               "  step start { n++; if (n < limit) goto start; }\n"
               "  return n;\n"
               "}\n"
               "int main(string[] args) {\n"
               "  Store s = new Store();\n"
               "  Listener l = new Listener();\n"
               "  s.notes += l;\n"
               "  s.notes -= l;\n"
               "  s.notes += s.watcher;\n"
               "  int a = 1;\n"
               "  return (sizeof a) + args.length + args[0].length + count(2);\n"
               "}\n")

    def assert_hover_everywhere(self, path):
        with open(path, encoding="utf-8") as f:
            text = f.read()
        self.client.open(path, text)
        self.assertEqual(self.client.diagnostics_for(path_uri(path)), [])
        missing = []
        for line, column, name in identifiers(text):
            hover = self.client.request("textDocument/hover", position(path, line, column))["result"]
            if hover is None:
                shown = os.path.relpath(path, TREE) if path.startswith(TREE) else path
                missing.append(f"{shown}:{line + 1}:{column + 1}: {name}")
        self.assertEqual(missing, [], f"hover on {len(missing)} identifiers answered null")

    def test_fixture(self):
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        shutil.copytree(os.path.join(TREE, "kesl_runtime"), os.path.join(folder, "kesl_runtime"),
                        ignore=shutil.ignore_patterns("*.c", "*.h", "*.o", "*.a"))
        source = os.path.join(folder, "main.kesl")
        with open(source, "w") as f:
            f.write(self.FIXTURE)
        self.start(root=folder)
        self.assert_hover_everywhere(source)
        # (0-based line, column) -> hover text, for names the checker records apart from the
        # line's plain variables and calls.
        lines = self.FIXTURE.splitlines()
        # (0-based line, the text the cursor starts) -> hover text, for names the checker
        # records apart from the line's plain variables and calls.
        cases = [
            ((17, "l;"), "Listener l"),  # a subscriber
            ((19, "watcher"), "void Store.watcher()"),  # a subauto as subscriber
            ((6, "watcher"), "void Store.watcher()"),  # ... as a post's destination
            ((7, "watcher"), "void Store.watcher()"),  # ... and a send's, on the last line
            ((4, "tag)"), "string tag"),  # a local kept across a relax
            ((5, "busy;"), "step Store.busy"),  # a step of a subauto
            ((11, "start;"), "step count.start"),  # a step in a function
            ((21, "a)"), "int a"),  # an operand of sizeof
            ((21, "length"), "int string[].length"),  # an array's length
            ((21, "length +"), "int string.length"),  # a string's length
        ]
        for (line, start), text in cases:
            column = lines[line].index(start) if start != "length +" else lines[line].rindex("length")
            with self.subTest(line=line, start=start):
                hover = self.client.request("textDocument/hover", position(source, line, column))["result"]
                self.assertIsNotNone(hover)
                self.assertEqual(hover["contents"]["value"], text)

    def test_programs_of_the_tree(self):
        self.start(root=TREE)
        files = (glob.glob(os.path.join(TREE, "examples", "*", "*.kesl")) +
                 glob.glob(os.path.join(TREE, "game", "modules", "*.kesl")) +
                 glob.glob(os.path.join(PROJECT, "src", "*.kesl")) +
                 glob.glob(os.path.join(TREE, "tests", "run", "cases", "*", "main.kesl")))
        checked = 0
        for path in sorted(files):
            with self.subTest(path=os.path.relpath(path, TREE)):
                with open(path, "rb") as f:
                    text = f.read()
                try:
                    text.decode("utf-8")
                except UnicodeDecodeError:
                    continue  # bytes an editor cannot send (cases of the scanner's bytes)
                self.client.open(path)
                if self.client.diagnostics_for(path_uri(path)):
                    continue  # a run case that needs the library's modules of its own project
                checked += 1
                self.assert_hover_everywhere(path)
        self.assertGreater(checked, 50)


class SourceLimit(unittest.TestCase):
    """A server started with a limit of 1 MB of source text per check (512 MB unless told)."""

    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder)
        self.client = LspClient(SERVER, args=["--max-source-megabytes", "1"])
        self.addCleanup(self.client.close)
        self.assertIn("result", self.client.initialize(self.folder))

    def write(self, name, text):
        path = os.path.join(self.folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
        return path

    def project(self, folder, modules):
        """A project of main.kesl (one error) and `modules`, (name, file) pairs."""
        entries = "".join('  module { name = %s; source = "%s"; }\n' % m for m in modules)
        self.write(folder + "/main.kesl", "int main(string[] args) { return missing; }\n")
        return self.write(folder + "/p.kslproj",
                          'project {\n  name = p;\n  module = "main.kesl";\n' + entries + "}\n")

    def comments(self, kilobytes):
        line = "// a line of comment that fills the file to its size, and no more.\n"
        return line * (kilobytes * 1024 // len(line))

    def messages(self, path):
        return [d["message"] for d in self.client.diagnostics_for(path_uri(path), timeout=60)]

    def test_a_file_named_by_many_entries_counts_once(self):
        # Ten entries of one 300 KB file: 3 MB if each entry held a copy, 300 KB held once.
        self.write("shared/big.kesl", self.comments(300))
        self.project("shared", [("m%d" % k, "big.kesl") for k in range(10)])
        main = os.path.join(self.folder, "shared", "main.kesl")
        self.client.open(main)
        self.assertEqual(self.messages(main), ["'missing': undeclared identifier"])

    def test_past_the_limit_a_diagnostic_and_no_more_reading(self):
        # Three files of 400 KB pass the limit at the third, by name order. After them come
        # forty sparse files of 4 MB each, which a server that read on would hold (160 MB).
        for name in "abc":
            self.write("over/%s.kesl" % name, self.comments(400))
        for k in range(40):
            with open(os.path.join(self.folder, "over", "z%02d.kesl" % k), "wb") as f:
                f.truncate(4 << 20)
        modules = [(name, name + ".kesl") for name in "abc"]
        modules += [("z%02d" % k, "z%02d.kesl" % k) for k in range(40)]
        project = self.project("over", modules)
        main = os.path.join(self.folder, "over", "main.kesl")
        third = os.path.join(self.folder, "over", "c.kesl")
        self.client.open(main)
        self.assertEqual(self.messages(third), [
            "the project's source files hold more than 1 MB, more than the language server "
            "holds: the project is not checked"])
        self.assertEqual(self.messages(main), [])
        with open("/proc/%d/status" % self.client.process.pid) as f:
            peak_kib = int(re.search(r"VmHWM:\s*(\d+)", f.read()).group(1))
        self.assertLess(peak_kib, 80 << 10)
        # Another project is checked as ever, and requests are answered.
        self.write("other/lib.kesl", "int twice(int x) { return x + x; }\n")
        self.project("other", [("lib", "lib.kesl")])
        other = os.path.join(self.folder, "other", "main.kesl")
        self.client.open(other)
        self.assertEqual(self.messages(other), ["'missing': undeclared identifier"])
        self.assertIn("result", self.client.request("textDocument/hover", position(other, 0, 5)))
        # The over-large project brought under the limit in the editor's buffer is checked,
        # and the limit's diagnostic cleared.
        with open(project) as f:
            text = f.read()
        self.client.notify("textDocument/didOpen", {"textDocument": {
            "uri": path_uri(project), "languageId": "kslproj", "version": 1,
            "text": re.sub(r"  module \{ name = [bz]\d*;.*\n", "", text)}})
        self.assertEqual(self.messages(main), ["'missing': undeclared identifier"])
        self.assertEqual(self.messages(third), [])


class CommandLine(unittest.TestCase):
    def test_options(self):
        # (arguments, exit status, text standard error must hold); stdin is empty, so a
        # server that starts ends at once with status 1 (no exit message).
        cases = [
            (["--stdio"], 1, ""),
            (["--max-source-megabytes", "7", "--stdio"], 1, ""),
            (["--max-source-megabytes", "16777216"], 1, ""),
            (["--help"], 0, ""),
            (["--max-source-megabytes"], 2, "takes a whole number from 1 to 16777216, not ''"),
            (["--max-source-megabytes", "0"], 2, "not '0'"),
            (["--max-source-megabytes", "-1"], 2, "not '-1'"),
            (["--max-source-megabytes", "16777217"], 2, "not '16777217'"),
            (["--max-source-megabytes", "2MB"], 2, "not '2MB'"),
            (["--max-source-megabytes", "99999999999999999999999"], 2, "not '9999"),
            (["--port", "80"], 2, "unknown option '--port'"),
        ]
        for args, status, error in cases:
            with self.subTest(args=args):
                ran = subprocess.run([SERVER, *args], stdin=subprocess.DEVNULL,
                                     capture_output=True, text=True, timeout=10)
                self.assertEqual(ran.returncode, status, ran.stderr)
                self.assertIn(error, ran.stderr)
                if status == 0:
                    self.assertIn("usage: kesl-lsp", ran.stdout)


class Robustness(ServerCase):
    def test_requests_before_initialize(self):
        reply = self.client.request("textDocument/hover", position(PLAY, 0, 0))
        self.assertEqual(reply["error"]["code"], -32002)
        self.start()
        self.assertIn("error", self.client.request("initialize", {}))

    def test_bad_messages_get_error_responses(self):
        self.start()
        cases = [
            (b"{not json", -32700),
            (b"[]", -32600),
            (b'{"jsonrpc": "2.0", "id": 7}', -32600),
            (b'{"jsonrpc": "2.0", "id": 8, "method": "no/such"}', -32601),
            (b'{"jsonrpc": "2.0", "id": 9, "method": "textDocument/hover", "params": {"textDocument": 3}}', -32602),
            (b'{"jsonrpc": "2.0", "id": 10, "method": "textDocument/hover", "params": []}', -32602),
            (b'{"jsonrpc": "2.0", "id": 11, "method": "textDocument/definition", "params": {"textDocument": {"uri": "file:///x"}, "position": {"line": "a"}}}', -32602),
        ]
        for body, code in cases:
            with self.subTest(body=body):
                self.client.send_raw(b"Content-Length: %d\r\n\r\n" % len(body) + body)
                reply = self.client.read_message()
                self.assertEqual(reply["error"]["code"], code)
        # Unknown notifications are ignored; the server still answers afterwards.
        self.client.notify("$/unknown", {})
        self.assertIsNone(self.client.request("textDocument/hover", position(PLAY, 0, 0))["result"])

    def test_deeply_nested_messages_get_an_error(self):
        # Far below the size limit, but nested past any depth a message needs: answered
        # with an error, in arrays and in objects, as a value and as the message's id.
        self.start()
        depth = 50000
        bodies = [
            b'{"jsonrpc": "2.0", "id": 12, "method": "textDocument/hover", "params": ' +
            b"[" * depth + b"]" * depth + b"}",
            b'{"jsonrpc": "2.0", "id": ' + b'{"a": ' * depth + b"1" + b"}" * depth + b"}",
            b"[" * depth + b"]" * depth,
        ]
        for body in bodies:
            with self.subTest(body=body[:60]):
                self.client.send_raw(b"Content-Length: %d\r\n\r\n" % len(body) + body)
                reply = self.client.read_message()
                self.assertEqual(reply["error"]["code"], -32600)
                self.assertIn("nested", reply["error"]["message"])
        # Nesting within the limit is read as before.
        shallow = {"textDocument": {"uri": path_uri(PLAY)}, "position": {"line": 0, "character": 0},
                   "extra": [[[[[[[[[[1]]]]]]]]]]}
        self.assertNotIn("error", self.client.request("textDocument/hover", shallow))

    def test_a_change_before_an_unreadable_frame_is_checked(self):
        # The change is held back while the frame waits; the frame must not leave its check
        # pending until some later message comes.
        self.start()
        self.client.open(PLAY)
        self.assertEqual(self.client.diagnostics_for(path_uri(PLAY)), [])
        with open(PLAY) as f:
            broken = f.read().replace("int total", "int total int")
        change = json.dumps({"jsonrpc": "2.0", "method": "textDocument/didChange", "params": {
            "textDocument": {"uri": path_uri(PLAY), "version": 2},
            "contentChanges": [{"text": broken}]}}).encode()
        cases = [("no length", b"Content-Type: x\r\n\r\n"),
                 ("too large", b"Content-Length: %d\r\n\r\n" % (65 << 20) + b" " * (65 << 20))]
        for version, (name, frame) in enumerate(cases):
            with self.subTest(name=name):
                self.client.send_raw(b"Content-Length: %d\r\n\r\n" % len(change) + change + frame)
                self.assertNotEqual(self.client.diagnostics_for(path_uri(PLAY), timeout=30), [])
                errors = [m for m in self.client.notifications if "error" in m]
                self.assertEqual([e["error"]["code"] for e in errors], [-32600])
                self.client.notifications.clear()
                self.client.change(PLAY, broken.replace("int total int", "int total"),
                                   version=10 + version)
                self.assertEqual(self.client.diagnostics_for(path_uri(PLAY)), [])

    def test_messages_of_too_many_values_or_a_batch_too_long_get_an_error(self):
        # Far below the size limit, values that would take many times their text once
        # parsed (a million empty objects, 3 MB, took 835 MB) are refused unparsed.
        self.start()
        hover = {"jsonrpc": "2.0", "id": 13, "method": "textDocument/hover",
                 "params": {"textDocument": {"uri": path_uri(PLAY)},
                            "position": {"line": 0, "character": 0}}}
        many_numbers = dict(hover, params=dict(hover["params"], extra=[1] * 1000001))
        cases = [
            ("a million and one numbers", json.dumps(many_numbers).encode(),
             "holds more than 1000000 values"),
            ("a million empty objects", b"[" + b"{}," * 1000000 + b"{}]",
             "holds more than 1000000 values"),
            ("a batch of 1001", json.dumps([{"jsonrpc": "2.0", "method": "$/x"}] * 1001).encode(),
             "a batch of more than 1000 messages"),
        ]
        for name, body, message in cases:
            with self.subTest(name=name):
                self.client.send_raw(b"Content-Length: %d\r\n\r\n" % len(body) + body)
                reply = self.client.read_message(timeout=30)
                self.assertEqual(reply["error"]["code"], -32600)
                self.assertIn(message, reply["error"]["message"])
        with open("/proc/%d/status" % self.client.process.pid) as f:
            peak_kib = int(re.search(r"VmHWM:\s*(\d+)", f.read()).group(1))
        self.assertLess(peak_kib, 100 << 10)
        # Within the limits: a batch of 1000 requests is answered request by request, and
        # many values are read as ever.
        batch = [{"jsonrpc": "2.0", "id": 100 + k, "method": "no/such"} for k in range(1000)]
        body = json.dumps(batch).encode()
        self.client.send_raw(b"Content-Length: %d\r\n\r\n" % len(body) + body)
        ids = [self.client.read_message()["id"] for _ in batch]
        self.assertEqual(ids, [m["id"] for m in batch])
        within = dict(hover, params=dict(hover["params"], extra=[1] * 900000))
        self.assertNotIn("error", self.client.request("textDocument/hover", within["params"]))

    def test_frames_without_length_or_too_large(self):
        self.start()
        self.client.send_raw(b"Content-Type: x\r\n\r\n")
        self.assertEqual(self.client.read_message()["error"]["code"], -32600)
        huge = 65 << 20
        self.client.send_raw(b"Content-Length: %d\r\n\r\n" % huge)
        chunk = b" " * (1 << 20)
        for _ in range(65):
            self.client.send_raw(chunk)
        self.assertEqual(self.client.read_message(timeout=30)["error"]["code"], -32600)
        self.assertIn("result", self.client.request("textDocument/documentSymbol",
                                                    {"textDocument": {"uri": path_uri(PLAY)}}))

    def test_a_wrong_content_length_costs_only_the_messages_it_cuts(self):
        self.start()

        def frame(message, wrong_by=0):
            body = json.dumps(message).encode()
            return b"Content-Length: %d\r\n\r\n" % (len(body) + wrong_by) + body

        def symbols(request_id):
            return {"jsonrpc": "2.0", "id": request_id, "method": "textDocument/documentSymbol",
                    "params": {"textDocument": {"uri": path_uri(PLAY)}}}

        long_text = {"jsonrpc": "2.0", "method": "$/note", "params": {"text": "a" * 20000}}
        cases = [
            # (frames sent at once, the request after them that must be answered)
            ("too short", frame(long_text, -5) + frame(symbols(31)), 31),
            ("too long", frame(long_text, 10) + frame(symbols(32)) + frame(symbols(33)), 33),
        ]
        for name, frames, answered in cases:
            with self.subTest(name=name):
                self.client.send_raw(frames)
                self.assertIn("result", self.client.response_to(answered))
                self.assertIn("result", self.client.request("textDocument/hover", position(PLAY, 3, 17)))

    def test_syntax_errors_and_odd_sources_never_break_requests(self):
        self.start()
        texts = ["", "struct {", "int f( { ..", "\xff\xfe", "auto A { step s { goto nowhere; } }",
                 "int f() { return f(); }\n" * 3, "é = 1; /* unclosed"]
        for i, text in enumerate(texts):
            with self.subTest(text=text):
                self.client.open(PLAY, text) if i == 0 else self.client.change(PLAY, text, version=i + 2)
                self.client.diagnostics_for(path_uri(PLAY))
                for method in ["textDocument/definition", "textDocument/hover", "textDocument/completion"]:
                    for line, character in [(0, 0), (0, 3), (5, 5)]:
                        self.assertNotIn("error", self.client.request(method, position(PLAY, line, character)))
                self.assertNotIn("error", self.client.request("textDocument/documentSymbol",
                                                              {"textDocument": {"uri": path_uri(PLAY)}}))

    def test_exit_status(self):
        self.start()
        self.client.request("shutdown")
        self.assertEqual(self.client.request("textDocument/hover", position(PLAY, 0, 0))["error"]["code"], -32600)
        self.client.notify("exit", None)
        self.assertEqual(self.client.process.wait(timeout=10), 0)

    def test_exit_without_shutdown_and_end_of_input(self):
        self.client.notify("exit", None)
        self.assertEqual(self.client.process.wait(timeout=10), 1)
        # Input ending anywhere, inside a header or a body too, ends the server with 1.
        for cut in [b"", b"Content-Len", b"Content-Length: 100\r\n", b"Content-Length: 100\r\n\r\n",
                    b'Content-Length: 100\r\n\r\n{"jsonrpc": "2.0", "id": 1, "method": ']:
            with self.subTest(cut=cut):
                other = LspClient(SERVER)
                other.send_raw(cut)
                other.process.stdin.close()
                self.assertEqual(other.process.wait(timeout=10), 1)
                other.process.stdout.close()
                other.process.stderr.close()


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
