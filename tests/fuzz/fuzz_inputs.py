#!/usr/bin/env python3
"""Writes the fuzz targets' dictionaries and seed corpora.

    fuzz_inputs.py --source SRC --out DIR

DIR/kesl.dict holds every keyword and punctuator of the source language (from
compiler/frontend/tokens.def) and of the project file (compiler/driver/project_tokens.def),
with the delimiters of strings, characters and comments. DIR/lsp.dict adds the language
server's method names and message keys to them.

DIR/seeds/ receives every module and project file of examples/, demo/, the game's modules
and the run cases, beside tests/fuzz/seeds/. DIR/lsp_seeds/ receives tests/fuzz/lsp_seeds/
and, for each module, a framed message stream that opens it as a document and asks for
its symbols, so that the server's fuzzing starts from real programs.
"""
import argparse
import json
import re
import shutil
from pathlib import Path

SEED_FOLDERS = ["examples", "demo", "game/modules", "tests/run/cases"]
SEED_SUFFIXES = {".kesl", ".kslproj"}
QUOTED_TOKEN = re.compile(r'^(?:KEYWORD|PUNCT|PROJECT_TOKEN)\(\w+, "((?:[^"\\]|\\.)*)"\)', re.M)
DELIMITERS = ['"', "'", "//", "/*", "*/", "\\n", "\\\\", "0x", "1.5f", "2.5"]
PROJECT_WORDS = ["project", "module", "name", "source", "target_c", "kesl_runtime", "compiler",
                 "temp", "output", "lib", "options"]
LSP_WORDS = ["Content-Length: ", "\r\n\r\n", "jsonrpc", "2.0", "id", "method", "params",
             "initialize", "initialized", "shutdown", "exit", "textDocument/didOpen",
             "textDocument/didChange", "textDocument/didClose", "textDocument/definition",
             "textDocument/hover", "textDocument/documentSymbol", "textDocument/completion",
             "textDocument", "uri", "text", "contentChanges", "range", "start", "end", "line",
             "character", "position", "file:///nonexistent/a.kesl"]
DOCUMENT_URI = "file:///nonexistent/a.kesl"


def token_texts(definitions):
    """The quoted texts of the keyword and punctuator rows. The project file's rows quote
    descriptions ("identifier", "line comment") beside its punctuators; only these count."""
    texts = []
    for path in definitions:
        for match in QUOTED_TOKEN.finditer(path.read_text()):
            text = match.group(1).encode().decode("unicode_escape")
            if match.group(0).startswith("PROJECT_TOKEN") and text[0].isalpha():
                continue
            texts.append(text)
    return texts


def dictionary_line(number, text):
    """One libFuzzer dictionary entry: printable bytes as they are, others as \\xNN."""
    escaped = ""
    for byte in text.encode():
        character = chr(byte)
        if character in '\\"':
            escaped += "\\" + character
        elif 0x20 <= byte < 0x7F:
            escaped += character
        else:
            escaped += f"\\x{byte:02X}"
    return f'word{number}="{escaped}"\n'


def write_dictionary(path, words):
    unique = list(dict.fromkeys(word for word in words if word))
    path.write_text("".join(dictionary_line(i, word) for i, word in enumerate(unique)))


def framed(message):
    body = json.dumps(message)
    return f"Content-Length: {len(body.encode())}\r\n\r\n{body}"


def lsp_seed(text):
    change = {"jsonrpc": "2.0", "method": "textDocument/didChange",
              "params": {"textDocument": {"uri": DOCUMENT_URI},
                         "contentChanges": [{"text": text}]}}
    symbols = {"jsonrpc": "2.0", "id": 1, "method": "textDocument/documentSymbol",
               "params": {"textDocument": {"uri": DOCUMENT_URI}}}
    return framed(change) + framed(symbols)


def seed_files(source):
    for folder in SEED_FOLDERS:
        for path in sorted((source / folder).rglob("*")):
            if path.suffix in SEED_SUFFIXES and path.is_file():
                yield path


def refill(folder):
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--source", required=True, type=Path)
    parser.add_argument("--out", required=True, type=Path)
    options = parser.parse_args()
    source, out = options.source, options.out
    out.mkdir(parents=True, exist_ok=True)

    words = token_texts([source / "compiler/frontend/tokens.def",
                         source / "compiler/driver/project_tokens.def"])
    write_dictionary(out / "kesl.dict", words + DELIMITERS + PROJECT_WORDS)
    write_dictionary(out / "lsp.dict", words + DELIMITERS + LSP_WORDS)

    seeds, lsp_seeds = out / "seeds", out / "lsp_seeds"
    refill(seeds)
    refill(lsp_seeds)
    for path in sorted((source / "tests/fuzz/seeds").iterdir()):
        shutil.copy(path, seeds / path.name)
    for path in sorted((source / "tests/fuzz/lsp_seeds").iterdir()):
        shutil.copy(path, lsp_seeds / path.name)
    for path in seed_files(source):
        name = "_".join(path.relative_to(source).parts)
        shutil.copy(path, seeds / name)
        if path.suffix == ".kesl":
            text = path.read_text(encoding="utf-8", errors="replace")
            (lsp_seeds / name).write_bytes(lsp_seed(text).encode())


if __name__ == "__main__":
    main()
