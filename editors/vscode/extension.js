// Starts kesl-lsp for kesl sources and project files through vscode-languageclient.
const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');

let client;

function activate(context) {
  const command = vscode.workspace.getConfiguration('kesl').get('serverPath') || 'kesl-lsp';
  const server = { command, args: [] };
  client = new LanguageClient('kesl-lsp', 'kesl language server', server, {
    documentSelector: [
      { scheme: 'file', language: 'kesl' },
      { scheme: 'file', language: 'kslproj' },
    ],
  });
  context.subscriptions.push({ dispose: () => client && client.stop() });
  return client.start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
