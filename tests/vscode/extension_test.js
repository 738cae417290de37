// The VS Code extension under the language client it ships with (vscode-languageclient),
// in node with a stand-in for the editor's `vscode` module: activating it starts the
// configured server, which must be kesl-lsp answering the client's initialize, and
// deactivating it stops the server.
// Usage: node extension_test.js SOURCE_DIR KESL_LSP (vscode-languageclient on NODE_PATH)
'use strict';
const assert = require('node:assert');
const fs = require('node:fs');
const Module = require('node:module');
const os = require('node:os');
const path = require('node:path');
const test = require('node:test');

const TREE = path.resolve(process.argv[2]);
const SERVER = path.resolve(process.argv[3]);

// Whatever the client touches and this stand-in does not define is a function that
// returns a disposable stand-in again; iterating one yields nothing, and none is a promise.
function anything() {
  const target = function () {};
  return new Proxy(target, {
    get: (_, key) => {
      if (key === Symbol.iterator) return function* () {};
      if (key === 'then') return undefined;
      if (key === 'dispose') return () => {};
      if (key === Symbol.toPrimitive) return () => '';
      return anything();
    },
    apply: () => anything(),
    construct: () => anything(),
  });
}

function standInVscode(settings) {
  class Disposable {
    constructor(callback) { this.callback = callback; }
    static from(...items) { return new Disposable(() => items.forEach((i) => i && i.dispose && i.dispose())); }
    dispose() { if (this.callback) this.callback(); }
  }
  class EventEmitter {
    constructor() { this.listeners = []; this.event = (l) => { this.listeners.push(l); return new Disposable(); }; }
    fire(value) { this.listeners.forEach((l) => l(value)); }
    dispose() {}
  }
  const event = () => new Disposable();
  const real = {
    version: '1.75.0',
    Disposable,
    EventEmitter,
    workspace: new Proxy({
      getConfiguration: (section) => ({ get: (key, fallback) => settings[`${section}.${key}`] ?? fallback }),
      textDocuments: [],
      workspaceFolders: undefined,
      onDidOpenTextDocument: event,
      onDidChangeTextDocument: event,
      onDidCloseTextDocument: event,
      onDidSaveTextDocument: event,
      onWillSaveTextDocument: event,
      onDidChangeConfiguration: event,
      onDidChangeWorkspaceFolders: event,
    }, { get: (t, k) => (k in t ? t[k] : anything()) }),
    window: new Proxy({
      createOutputChannel: () => new Proxy({ name: 'kesl' }, { get: (t, k) => (k in t ? t[k] : () => {}) }),
      activeTextEditor: undefined,
      visibleTextEditors: [],
      onDidChangeActiveTextEditor: event,
      onDidChangeVisibleTextEditors: event,
    }, { get: (t, k) => (k in t ? t[k] : anything()) }),
  };
  return new Proxy(real, { get: (t, k) => (k in t ? t[k] : anything()) });
}

function loadExtension(settings) {
  const vscode = standInVscode(settings);
  const resolve = Module._resolveFilename;
  Module._resolveFilename = function (request, ...rest) {
    return request === 'vscode' ? 'vscode' : resolve.call(this, request, ...rest);
  };
  require.cache.vscode = { id: 'vscode', filename: 'vscode', loaded: true, exports: vscode };
  return require(path.join(TREE, 'editors', 'vscode', 'extension.js'));
}

test('the extension starts kesl-lsp and stops it', async () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kesl-vscode-'));
  const record = path.join(folder, 'started');
  const wrapper = path.join(folder, 'kesl-lsp');
  fs.writeFileSync(wrapper, `#!/bin/sh\nprintf '%s\\n' "$@" > '${record}'\nexec '${SERVER}' "$@"\n`, { mode: 0o755 });
  try {
    const extension = loadExtension({ 'kesl.serverPath': wrapper });
    const subscriptions = [];
    await extension.activate({ subscriptions, extensionPath: path.join(TREE, 'editors', 'vscode') });
    assert.strictEqual(fs.readFileSync(record, 'utf8'), '\n', 'kesl-lsp is started with no arguments');
    await extension.deactivate();
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
});
