// The editor's TextMate grammars under the engine VS Code itself runs (vscode-textmate
// over Oniguruma): the scopes of small pieces of kesl and of project files, and every
// example program tokenized to the end with its keywords highlighted and nothing left open.
// Usage: node textmate_grammar_test.js SOURCE_DIR (vscode-textmate and vscode-oniguruma
// on NODE_PATH)
'use strict';
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');
const oniguruma = require('vscode-oniguruma');
const textmate = require('vscode-textmate');

const TREE = path.resolve(process.argv[2]);
const SYNTAXES = path.join(TREE, 'editors', 'vscode', 'syntaxes');
const GRAMMAR_FILES = {
  'source.kesl': 'kesl.tmLanguage.json',
  'source.kslproj': 'kslproj.tmLanguage.json',
};

async function grammarRegistry() {
  const wasm = fs.readFileSync(require.resolve('vscode-oniguruma/release/onig.wasm'));
  await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
  return new textmate.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
      createOnigString: (text) => new oniguruma.OnigString(text),
    }),
    loadGrammar: async (scopeName) => {
      const file = GRAMMAR_FILES[scopeName];
      if (!file) return null;
      const full = path.join(SYNTAXES, file);
      return textmate.parseRawGrammar(fs.readFileSync(full, 'utf8'), full);
    },
  });
}

// [text, innermost scope] for every token of `text`, lines carried into each other; the
// scope is null for a token only the grammar's own scope covers. `open` tells whether a
// begin/end rule is still open after the last line.
function tokenize(grammar, text) {
  const pieces = [];
  let stack = textmate.INITIAL;
  for (const line of text.split('\n')) {
    const result = grammar.tokenizeLine(line, stack);
    for (const token of result.tokens) {
      const scopes = token.scopes;
      const scope = scopes.length > 1 ? scopes[scopes.length - 1] : null;
      pieces.push([line.slice(token.startIndex, token.endIndex), scope]);
    }
    pieces.push(['\n', pieces.length ? pieces[pieces.length - 1][1] : null]);
    stack = result.ruleStack;
  }
  return { pieces, open: stack.depth > 1 };
}

// The non-blank scoped pieces, adjacent pieces of one scope merged, stripped.
function scoped(grammar, text) {
  const merged = [];
  for (const [piece, scope] of tokenize(grammar, text).pieces) {
    const last = merged[merged.length - 1];
    if (last && last[1] === scope) last[0] += piece;
    else merged.push([piece, scope]);
  }
  return merged.filter(([t, s]) => s && t.trim()).map(([t, s]) => [t.trim(), s]);
}

function scannerKeywords() {
  const tokens = fs.readFileSync(path.join(TREE, 'compiler', 'frontend', 'tokens.def'), 'utf8');
  return new Set([...tokens.matchAll(/^KEYWORD\(\w+, "(\w+)"\)/gm)].map((m) => m[1]));
}

function exampleFiles(extension) {
  const root = path.join(TREE, 'examples');
  return fs
    .readdirSync(root, { withFileTypes: true })
    .filter((entry) => entry.isDirectory())
    .flatMap((entry) =>
      fs
        .readdirSync(path.join(root, entry.name))
        .filter((name) => name.endsWith(extension))
        .map((name) => path.join(root, entry.name, name)),
    );
}

test('kesl grammar', async (t) => {
  const registry = await grammarRegistry();
  const grammar = await registry.loadGrammar('source.kesl');

  await t.test('scopes', () => {
    const cases = [
      ['int x = 5;', [['int', 'storage.type.kesl'], ['5', 'constant.numeric.kesl']]],
      ['string s = "a \\" // b";',
        [['string', 'storage.type.kesl'], ['"a \\" // b"', 'string.quoted.double.kesl']]],
      ["char c = '\\'';", [['char', 'storage.type.kesl'], ["'\\''", 'string.quoted.single.kesl']]],
      ['x = 1.5e3f + 2.;', [['1.5e3f', 'constant.numeric.kesl'], ['2.', 'constant.numeric.kesl']]],
      ['a1 = b2; // int if', [['// int if', 'comment.line.double-slash.kesl']]],
      ['/* int\nstill */ int', [['/* int\nstill */', 'comment.block.kesl'], ['int', 'storage.type.kesl']]],
      ['/*/ int', [['/*/', 'comment.block.kesl'], ['int', 'storage.type.kesl']]],
      ['/**/ if', [['/**/', 'comment.block.kesl'], ['if', 'keyword.control.kesl']]],
      ['auto Referee {', [['auto', 'storage.type.declaration.kesl'], ['Referee', 'entity.name.type.kesl']]],
      ['auto Spieler\u00e9 {',
        [['auto', 'storage.type.declaration.kesl'], ['Spieler\u00e9', 'entity.name.type.kesl']]],
      ['auto \u0418\u0433\u0440\u043e\u043a {',
        [['auto', 'storage.type.declaration.kesl'], ['\u0418\u0433\u0440\u043e\u043a', 'entity.name.type.kesl']]],
      ['send Hit(1) to r;',
        [['send', 'keyword.control.kesl'], ['1', 'constant.numeric.kesl'], ['to', 'keyword.control.kesl']]],
      ['steps = intx + returned;', []],
      ['\u00e9int = int\u00e9;', []],
      ['p = new P(true, null);',
        [['new', 'keyword.operator.word.kesl'], ['true', 'constant.language.kesl'],
          ['null', 'constant.language.kesl']]],
      ['void f(out int a, inout int b) {}',
        [['void', 'storage.type.kesl'], ['out', 'storage.modifier.kesl'], ['int', 'storage.type.kesl'],
          ['inout', 'storage.modifier.kesl'], ['int', 'storage.type.kesl']]],
    ];
    for (const [text, expected] of cases) assert.deepStrictEqual(scoped(grammar, text), expected, text);
  });

  await t.test('the examples', () => {
    const keywords = scannerKeywords();
    const files = exampleFiles('.kesl');
    assert.ok(files.length > 0, 'no example sources found');
    for (const file of files) {
      const { pieces, open } = tokenize(grammar, fs.readFileSync(file, 'utf8'));
      assert.ok(!open, `${file}: a comment or string is still open at the end`);
      for (const [piece, scope] of pieces) {
        if (scope && /^(comment|string)\./.test(scope)) continue;
        for (const word of piece.match(/[A-Za-z_]\w*/g) || []) {
          if (keywords.has(word)) assert.ok(scope, `${file}: keyword "${word}" has no scope`);
        }
      }
    }
  });
});

test('project grammar', async (t) => {
  const registry = await grammarRegistry();
  const grammar = await registry.loadGrammar('source.kslproj');

  await t.test('scopes', () => {
    const text = 'project { // main\n  name = game;\n  module { source = "a\\"b.kesl"; }\n}\n/*/ x = y;';
    assert.deepStrictEqual(scoped(grammar, text), [
      ['project', 'entity.name.section.kslproj'], ['// main', 'comment.line.double-slash.kslproj'],
      ['name', 'variable.other.property.kslproj'], ['=', 'keyword.operator.assignment.kslproj'],
      ['module', 'entity.name.section.kslproj'], ['source', 'variable.other.property.kslproj'],
      ['=', 'keyword.operator.assignment.kslproj'], ['"a', 'string.quoted.double.kslproj'],
      ['\\"', 'constant.character.escape.kslproj'], ['b.kesl"', 'string.quoted.double.kslproj'],
      ['/*/', 'comment.block.kslproj'], ['x', 'variable.other.property.kslproj'],
      ['=', 'keyword.operator.assignment.kslproj'],
    ]);
  });

  await t.test('the example projects', () => {
    const files = exampleFiles('.kslproj');
    assert.ok(files.length > 0, 'no example projects found');
    for (const file of files) {
      const text = fs.readFileSync(file, 'utf8');
      const { open } = tokenize(grammar, text);
      assert.ok(!open, `${file}: a comment or string is still open at the end`);
      const sections = scoped(grammar, text).filter(([, s]) => s === 'entity.name.section.kslproj');
      assert.ok(sections.length > 0, `${file}: no section highlighted`);
    }
  });
});
