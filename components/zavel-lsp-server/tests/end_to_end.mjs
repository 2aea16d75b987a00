// The server driven over standard input and output as an editor drives it,
// through the protocol client library editors build on (npm
// vscode-languageserver-protocol and vscode-jsonrpc, pinned in the root
// package.json): a session that opens, edits and closes a document of each
// dialect and follows their diagnostics, then raw bytes that end it.
//
// Usage: node end_to_end.mjs SERVER_PROGRAM
// Exits 0 when every check holds; otherwise prints the failed check and
// exits 1. CTest runs it with node from PATH.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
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

function startServer(args, env = process.env) {
  const child = spawn(SERVER, args, { stdio: ['pipe', 'pipe', 'pipe'], env });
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

// A server started in a fresh workspace folder, its connection listening and
// recording what the checks look at: every message the server wrote, whatever
// the connection made of it, the progress tokens it asked to create,
// progress, status and diagnostics notifications, in the order read. The
// writer sends what the connection would not, such as a stray response.
function connectClient(temporary, env) {
  const workspace = mkdtempSync(join(temporary, 'workspace-'));
  const { child, ended } = startServer(['--cache-dir', join(temporary, 'cache')], env);
  const reader = new rpc.StreamMessageReader(child.stdout);
  const writer = new rpc.StreamMessageWriter(child.stdin);
  const received = [];
  const listen = reader.listen.bind(reader);
  reader.listen = (callback) => listen((message) => {
    received.push(message);
    callback(message);
  });
  const connection = protocol.createProtocolConnection(reader, writer);
  const client = { connection, writer, ended, workspace, received, created: [], progress: [],
                   statuses: [], publications: [] };
  connection.onRequest('window/workDoneProgress/create', (params) => {
    client.created.push(params.token);
    return null;
  });
  connection.onNotification('$/progress', (params) => client.progress.push(params));
  connection.onNotification('zavel/status', (params) => client.statuses.push(params));
  connection.onNotification('textDocument/publishDiagnostics',
                            (params) => client.publications.push(params));
  connection.listen();
  return client;
}

function initialize({ connection, workspace }) {
  return connection.sendRequest('initialize', {
    processId: process.pid,
    rootUri: null,
    capabilities: { window: { workDoneProgress: true } },
    workspaceFolders: [{ uri: pathToFileURL(workspace).href, name: 'workspace' }],
  });
}

// "shutdown" and "exit"; the server must end with status 0. Returns what it
// wrote on standard error.
async function shutDown({ connection, ended }) {
  assert.equal(await connection.sendRequest('shutdown'), null);
  connection.sendNotification('exit');
  const { code, signal, stderr } = await ended;
  connection.dispose();
  assert.deepEqual({ code, signal }, { code: 0, signal: null });
  return stderr();
}

async function clientSession(temporary) {
  const client = connectClient(temporary, { ...process.env, ZAVEL_LOOP_TRACE: '1' });
  const { connection, writer, workspace, received, created, progress, statuses } = client;
  const initialized = await initialize(client);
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

  // Responses to no request of the server's are dropped, not answered; a
  // request that lacks its method is refused. The probe's answer comes after
  // whatever the server wrote for the messages before it.
  await writer.write({ jsonrpc: '2.0', id: 77, result: null });
  await writer.write({ jsonrpc: '2.0', id: 78, error: { code: -32603, message: 'failed' } });
  await writer.write({ jsonrpc: '2.0', id: 79 });
  await connection.sendRequest('zavel/runtimeLoopProbe', {});
  assert.deepEqual(received.filter(({ id }) => [77, 78, 79].includes(id)), [
    { jsonrpc: '2.0', id: 79, error: { code: -32600, message: 'Invalid Request' } },
  ]);
  const trace = await shutDown(client);
  assert.match(trace, /\] response-dropped id=77\n/);
  assert.match(trace, /\] response-dropped id=78\n/);
}

// The documents' events and their diagnostics. Each style document holds one
// parser diagnostic until it is fixed; the indented Sass file is a source and
// always gets an empty list. The loop probe answers after every message sent
// before it has been handled, so what the server writes at once for a
// message has been read by the time the probe's answer is.
async function documentSession(temporary) {
  const client = connectClient(temporary);
  const { connection, workspace, publications } = client;
  await initialize(client);
  connection.sendNotification('initialized', {});
  const BROKEN = '.a { color: }\n';
  const FIXED = '.a { color: red }\n';
  const documents = [
    { name: 'a.css', languageId: 'css', text: BROKEN },
    { name: 'b.scss', languageId: 'scss', text: BROKEN },
    { name: 'c.less', languageId: 'less', text: BROKEN },
    { name: 'd.sass', languageId: 'sass', text: '.a\n  color:\n' },
  ].map((document) => ({ ...document, uri: pathToFileURL(join(workspace, document.name)).href }));
  const styles = documents.slice(0, 3);
  const sass = documents[3];
  const probe = () => connection.sendRequest('zavel/runtimeLoopProbe', {});
  const publishedFor = (uri) =>
    publications.filter((publication) => publication.uri === uri)
      .map((publication) => publication.diagnostics);
  // The `count`th list published for `uri`, waiting for it.
  const published = async (uri, count) => {
    await until(() => publishedFor(uri).length >= count, `publication ${count} of ${uri}`);
    return publishedFor(uri)[count - 1];
  };
  const styleDiagnostics = (uri) =>
    connection.sendRequest('zavel/veskStyleDiagnostics', { textDocument: { uri } });
  const change = (document, version, text) =>
    connection.sendNotification('textDocument/didChange', {
      textDocument: { uri: document.uri, version },
      contentChanges: [{ text }],
    });

  for (const { uri, languageId, text } of documents) {
    connection.sendNotification('textDocument/didOpen',
                                { textDocument: { uri, languageId, version: 1, text } });
  }
  await probe();
  // An empty list is not deferred.
  assert.deepEqual(publishedFor(sass.uri), [[]]);
  // The parser's diagnostics are optimizing-tier ones: published once, as
  // the style diagnostics request gives them, annotated with their tier.
  for (const { uri } of styles) {
    const diagnostics = await published(uri, 1);
    assert.equal(diagnostics.length, 1, uri);
    const unannotated = diagnostics.map(({ data, ...diagnostic }) => {
      const { pipelineTier, pipelineTierEvidence, ...rest } = data;
      assert.equal(pipelineTier, 'optimizing', uri);
      assert.equal(typeof pipelineTierEvidence, 'string', uri);
      return { ...diagnostic, data: rest };
    });
    assert.deepEqual(unannotated, await styleDiagnostics(uri), uri);
  }

  const state = await connection.sendRequest('zavel/veskLspState', {});
  const fields = ({ uri, languageId, version, text }) => ({ uri, languageId, version, text });
  assert.deepEqual(state.documents.map(fields),
                   documents.map((document) => fields({ ...document, version: 1 })));
  for (const { uri, styleSummary } of state.documents) {
    if (uri === sass.uri) assert.equal(styleSummary, null);
    else assert.equal(styleSummary.diagnosticCount, 1, uri);
  }

  for (const document of styles) change(document, 2, FIXED);
  for (const { uri } of styles) {
    assert.deepEqual(await published(uri, 2), [], uri);
    assert.deepEqual(await styleDiagnostics(uri), [], uri);
  }

  // Nothing to publish: the same text again, and a change to a source. A
  // document opened after them with a diagnostic is published after the
  // same delay that any of their publications would have waited, so its
  // publication closes the window in which theirs would have come.
  const seen = publications.length;
  for (const document of styles) change(document, 3, FIXED);
  change(sass, 2, '.a\n  color: red\n');
  const marker = { uri: pathToFileURL(join(workspace, 'e.css')).href, languageId: 'css' };
  connection.sendNotification('textDocument/didOpen',
                              { textDocument: { ...marker, version: 1, text: BROKEN } });
  assert.equal((await published(marker.uri, 1)).length, 1);
  assert.deepEqual(publications.slice(seen).map(({ uri }) => basename(uri)), ['e.css']);

  for (const { uri } of [...documents, marker]) {
    connection.sendNotification('textDocument/didClose', { textDocument: { uri } });
  }
  await probe();
  assert.deepEqual(publications.slice(seen + 1),
                   [...documents, marker].map(({ uri }) => ({ uri, diagnostics: [] })));
  await shutDown(client);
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
  await documentSession(temporary);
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
