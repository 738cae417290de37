"""The editor grammars against the language: the TextMate grammars of editors/vscode are
applied the way TextMate does for the subset they use (per line, the earliest match of the
rule list wins, the first rule on a tie; begin/end rules carry over lines, with the end
searched first inside them; captures name groups), with Python's re standing in for
Oniguruma (the grammars use only syntax both read alike; a code point "\\x{H..}" is
written "\\UHHHHHHHH").
The keyword sets of the TextMate and Vim grammars must be exactly the scanner's keywords.
Usage: grammar_test.py SOURCE_DIR"""
import json
import os
import re
import sys
import unittest

TREE = os.path.abspath(sys.argv[1])
SYNTAXES = os.path.join(TREE, "editors", "vscode", "syntaxes")


def compile_regex(text):
    return re.compile(re.sub(r"\\x\{([0-9A-Fa-f]{1,6})\}",
                             lambda m: "\\U%08X" % int(m.group(1), 16), text))


class Grammar:
    def __init__(self, path):
        with open(path) as f:
            self.data = json.load(f)

    def rules(self, patterns):
        out = []
        for rule in patterns:
            if "include" in rule:
                out.extend(self.rules(self.data["repository"][rule["include"][1:]]["patterns"]))
            else:
                out.append(rule)
        return out

    def tokenize(self, text):
        """[(text, scope or None)] for the whole text, adjacent same-scope pieces merged."""
        pieces = []
        open_rule = None
        for line in text.split("\n"):
            pos = 0
            while pos <= len(line):
                if open_rule:
                    inner = self.rules(open_rule.get("patterns", []))
                    end = compile_regex(open_rule["end"]).search(line, pos)
                    best = (end.start(), -1, end, None) if end else None
                    for index, rule in enumerate(inner):
                        m = compile_regex(rule["match"]).search(line, pos)
                        if m and (best is None or m.start() < best[0]):
                            best = (m.start(), index, m, rule)
                    if best is None:
                        pieces.append((line[pos:], open_rule["name"]))
                        break
                    start, _, m, rule = best
                    pieces.append((line[pos:start], open_rule["name"]))
                    pieces.append((m.group(0), rule["name"] if rule else open_rule["name"]))
                    pos = m.end()
                    if rule is None:
                        open_rule = None
                    continue
                best = None
                for index, rule in enumerate(self.rules(self.data["patterns"])):
                    m = compile_regex(rule.get("match") or rule["begin"]).search(line, pos)
                    if m and (best is None or m.start() < best[0].start()):
                        best = (m, rule)
                if best is None:
                    pieces.append((line[pos:], None))
                    break
                m, rule = best
                pieces.append((line[pos:m.start()], None))
                if "begin" in rule:
                    pieces.append((m.group(0), rule["name"]))
                    open_rule = rule
                elif "captures" in rule:
                    at = m.start()
                    for group in range(1, (m.lastindex or 0) + 1):
                        if m.start(group) < 0:
                            continue
                        pieces.append((line[at:m.start(group)], rule.get("name")))
                        scope = rule["captures"].get(str(group), {}).get("name", rule.get("name"))
                        pieces.append((m.group(group), scope))
                        at = m.end(group)
                    pieces.append((line[at:m.end()], rule.get("name")))
                else:
                    pieces.append((m.group(0), rule["name"]))
                pos = m.end() if m.end() > pos else pos + 1
            pieces.append(("\n", open_rule["name"] if open_rule else None))
        merged = []
        for text_piece, scope in pieces:
            if not text_piece:
                continue
            if merged and merged[-1][1] == scope:
                merged[-1] = (merged[-1][0] + text_piece, scope)
            else:
                merged.append((text_piece, scope))
        return merged

    def scoped(self, text):
        """The non-blank pieces with a scope, stripped."""
        return [(t.strip(), s) for t, s in self.tokenize(text) if s and t.strip()]


def scanner_keywords():
    with open(os.path.join(TREE, "compiler", "frontend", "tokens.def")) as f:
        return set(re.findall(r'^KEYWORD\(\w+, "(\w+)"\)', f.read(), re.M))


class KeslGrammar(unittest.TestCase):
    grammar = Grammar(os.path.join(SYNTAXES, "kesl.tmLanguage.json"))

    def test_scopes(self):
        cases = [
            ("int x = 5;", [("int", "storage.type.kesl"), ("5", "constant.numeric.kesl")]),
            ('string s = "a \\" // b";', [("string", "storage.type.kesl"),
                                           ('"a \\" // b"', "string.quoted.double.kesl")]),
            ("char c = '\\'';", [("char", "storage.type.kesl"), ("'\\''", "string.quoted.single.kesl")]),
            ("x = 1.5e3f + 2.;", [("1.5e3f", "constant.numeric.kesl"), ("2.", "constant.numeric.kesl")]),
            ("a1 = b2; // int if", [("// int if", "comment.line.double-slash.kesl")]),
            ("/* int\nstill */ int", [("/* int\nstill */", "comment.block.kesl"), ("int", "storage.type.kesl")]),
            ("/*/ int", [("/*/", "comment.block.kesl"), ("int", "storage.type.kesl")]),
            ("/**/ if", [("/**/", "comment.block.kesl"), ("if", "keyword.control.kesl")]),
            ("auto Referee {", [("auto", "storage.type.declaration.kesl"), ("Referee", "entity.name.type.kesl")]),
            ("auto \u0418\u0433\u0440\u043e\u043a {", [("auto", "storage.type.declaration.kesl"),
                                ("\u0418\u0433\u0440\u043e\u043a", "entity.name.type.kesl")]),
            ("send Hit(1) to r;", [("send", "keyword.control.kesl"), ("1", "constant.numeric.kesl"),
                                   ("to", "keyword.control.kesl")]),
            ("steps = intx + returned;", []),
            ("p = new P(true, null);", [("new", "keyword.operator.word.kesl"), ("true", "constant.language.kesl"),
                                        ("null", "constant.language.kesl")]),
            ("void f(out int a, inout int b) {}", [("void", "storage.type.kesl"), ("out", "storage.modifier.kesl"),
                                                   ("int", "storage.type.kesl"), ("inout", "storage.modifier.kesl"),
                                                   ("int", "storage.type.kesl")]),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                self.assertEqual(self.grammar.scoped(text), expected)

    def test_every_keyword_and_only_keywords(self):
        highlighted = set()
        for rule in self.grammar.data["patterns"]:
            m = re.fullmatch(r"\\b\(([\w|]+)\)\\b", rule.get("match", ""))
            if m:
                highlighted |= set(m.group(1).split("|"))
        self.assertEqual(highlighted, scanner_keywords())

    def test_the_example_sources(self):
        # Every line of the examples scans without a piece that TextMate would leave open.
        for name in ["player.kesl", "play.kesl"]:
            with open(os.path.join(TREE, "tests", "lsp", "project", "src", name)) as f:
                pieces = self.grammar.tokenize(f.read())
            self.assertFalse(any(s and s.startswith("comment.block") for _, s in pieces[-1:]))
            self.assertIn(("int", "storage.type.kesl"), [(t.strip(), s) for t, s in pieces])


class ProjectGrammar(unittest.TestCase):
    grammar = Grammar(os.path.join(SYNTAXES, "kslproj.tmLanguage.json"))

    def test_scopes(self):
        text = 'project { // main\n  name = game;\n  module { source = "a\\"b.kesl"; }\n}\n/*/ x = y;'
        self.assertEqual(self.grammar.scoped(text), [
            ("project", "entity.name.section.kslproj"), ("// main", "comment.line.double-slash.kslproj"),
            ("name", "variable.other.property.kslproj"), ("=", "keyword.operator.assignment.kslproj"),
            ("module", "entity.name.section.kslproj"), ("source", "variable.other.property.kslproj"),
            ("=", "keyword.operator.assignment.kslproj"), ('"a', "string.quoted.double.kslproj"),
            ('\\"', "constant.character.escape.kslproj"), ('b.kesl"', "string.quoted.double.kslproj"),
            ("/*/", "comment.block.kslproj"), ("x", "variable.other.property.kslproj"),
            ("=", "keyword.operator.assignment.kslproj"),
        ])


class VimSyntax(unittest.TestCase):
    def test_keywords_are_the_scanners(self):
        with open(os.path.join(TREE, "editors", "vim", "syntax", "kesl.vim")) as f:
            words = set()
            for line in f:
                if line.startswith("syntax keyword "):
                    words |= set(line.split()[3:])
        self.assertEqual(words, scanner_keywords())


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
