// The server driven over standard input and output as an editor drives it,
// through the protocol client library editors build on (npm
// vscode-languageserver-protocol and vscode-jsonrpc, pinned in the root
// package.json), then fed raw bytes that end it.
//
// Usage: node end_to_end.mjs SERVER_PROGRAM
// Exits 0 when every check holds; otherwise prints the failed check and
// exits 1. CTest runs it with node from PATH.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

import rpc from '../../../node_modules/vscode-jsonrpc/lib/node/main.js';
import protocol from '../../../node_modules/vscode-languageserver-protocol/lib/node/main.js';

const SERVER = process.argv[2];
const CAPABILITY_KEYS = [
  'textDocumentSync', 'definitionProvider', 'hoverProvider', 'colorProvider',
  'completionProvider', 'codeActionProvider', 'referencesProvider', 'codeLensProvider',
  'documentLinkProvider', 'workspaceSymbolProvider', 'renameProvider', 'workspace',
];

// Nothing here should take long; a hang is a failure, not a stuck CI job.
setTimeout(() => {
  console.error('end-to-end: timed out');
  process.exit(1);
}, 60_000).unref();

function startServer(args) {
  const child = spawn(SERVER, args, { stdio: ['pipe', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (chunk) => (stderr += chunk));
  const ended = new Promise((resolve) =>
    child.on('exit', (code, signal) => resolve({ code, signal, stderr: () => stderr })));
  return { child, ended };
}

async function until(condition, what) {
  for (let waited = 0; !condition(); waited += 10) {
    if (waited > 20_000) throw new Error(`never saw ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}

async function clientSession(temporary) {
  const workspace = mkdtempSync(join(temporary, 'workspace-'));
  const { child, ended } = startServer(['--cache-dir', join(temporary, 'cache')]);
  const connection = protocol.createProtocolConnection(
    new rpc.StreamMessageReader(child.stdout), new rpc.StreamMessageWriter(child.stdin));
  const created = [];
  const progress = [];
  const statuses = [];
  connection.onRequest('window/workDoneProgress/create', (params) => {
    created.push(params.token);
    return null;
  });
  connection.onNotification('$/progress', (params) => progress.push(params));
  connection.onNotification('zavel/status', (params) => statuses.push(params));
  connection.listen();

  const initialized = await connection.sendRequest('initialize', {
    processId: process.pid,
    rootUri: null,
    capabilities: { window: { workDoneProgress: true } },
    workspaceFolders: [{ uri: pathToFileURL(workspace).href, name: 'workspace' }],
  });
  assert.deepEqual(Object.keys(initialized), ['capabilities', 'serverInfo']);
  assert.deepEqual(Object.keys(initialized.capabilities), CAPABILITY_KEYS);
  assert.deepEqual(initialized.serverInfo, { name: 'zavel-css-vesk' });

  connection.sendNotification('initialized', {});
  await until(() => progress.length === 2 && statuses.length > 0, 'the index progress end');
  assert.deepEqual(created, ['zavel-workspace-index-1']);
  assert.deepEqual(progress, [
    {
      token: 'zavel-workspace-index-1',
      value: { kind: 'begin', title: 'Zavel CSS workspace index', message: 'Scanning workspace files' },
    },
    { token: 'zavel-workspace-index-1', value: { kind: 'end', message: 'Workspace index updated' } },
  ]);
  assert.deepEqual(Object.keys(statuses.at(-1)),
                   ['pendingFiles', 'indexedDocuments', 'settled', 'externalTokenSources']);

  // The editor's view of a document: opened, edited in place, then asked for
  // back in the state record, which sees every notification sent before it.
  const sheet = pathToFileURL(join(workspace, 'a.css')).href;
  connection.sendNotification('textDocument/didOpen', {
    textDocument: { uri: sheet, languageId: 'css', version: 1, text: 'a{}' },
  });
  const at = { line: 0, character: 1 };
  connection.sendNotification('textDocument/didChange', {
    textDocument: { uri: sheet, version: 2 },
    contentChanges: [{ range: { start: at, end: at }, text: ' ' }],
  });
  const state = await connection.sendRequest('zavel/veskLspState', {});
  assert.deepEqual(
    state.documents.map(({ uri, workspaceFolderUri, version, text }) =>
      ({ uri, workspaceFolderUri, version, text })),
    [{ uri: sheet, workspaceFolderUri: pathToFileURL(workspace).href, version: 2, text: 'a {}' }]);
  assert.equal(state.shutdownRequested, false);
  assert.equal(state.cancelledRequestCount, 0);
  assert.equal(state.suppressedDispatchedResultCount, 0);

  await assert.rejects(connection.sendRequest('zavel/noSuchRequest', {}),
                       { code: -32601, message: 'Method not found' });
  assert.equal(await connection.sendRequest('shutdown'), null);
  connection.sendNotification('exit');
  const { code, signal } = await ended;
  connection.dispose();
  assert.deepEqual({ code, signal }, { code: 0, signal: null });
}

// Raw bytes on standard input; the server must end with status 1 and no
// signal, writing `expectedError` on standard error when one is given.
async function rawInput(bytes, expectedError) {
  const { child, ended } = startServer([]);
  child.stdin.end(bytes);
  const { code, signal, stderr } = await ended;
  assert.deepEqual({ code, signal }, { code: 1, signal: null }, `input ${bytes.slice(0, 40)}`);
  if (expectedError !== undefined) assert.equal(stderr(), expectedError);
}

function framed(body) {
  return `Content-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`;
}

async function closedOutput() {
  const { child, ended } = startServer([]);
  child.stdout.destroy();
  child.stdin.write(framed(JSON.stringify(
    { jsonrpc: '2.0', id: 1, method: 'initialize', params: { capabilities: {} } })));
  const { code, signal, stderr } = await ended;
  assert.deepEqual({ code, signal }, { code: 1, signal: null }, 'closed standard output');
  assert.match(stderr(), /^Error: /);
}

const temporary = mkdtempSync(join(tmpdir(), 'zavel-lsp-end-to-end-'));
try {
  await clientSession(temporary);
  await rawInput('Content-Type: text/plain\r\n\r\n', 'Error: "missing Content-Length header"\n');
  await rawInput(framed('not json'));
  await rawInput(framed('['.repeat(100_000) + ']'.repeat(100_000)));
  await closedOutput();
  console.log('end-to-end: all checks hold');
} catch (failure) {
  console.error(failure);
  process.exitCode = 1;
} finally {
  rmSync(temporary, { recursive: true, force: true });
}
