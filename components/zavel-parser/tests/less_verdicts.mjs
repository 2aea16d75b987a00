// Asks the Less compiler from npm whether it can parse each of a list of Less
// files: only its parse step runs (`less.parse`, scripts allowed, imports left
// unread), so a file that would fail only when evaluated, an undefined
// variable say, is accepted. The parser tests compare these verdicts with our
// own diagnostics.
//
// Usage: node less_verdicts.mjs [LIST]
// LIST (standard input when absent) holds one path a line, relative to the
// node_modules directory beside the repository root. For each file one JSON
// line follows, in list order:
//   {"path": PATH, "accepted": true}
//   {"path": PATH, "rejected": "LINE:COLUMN MESSAGE"}   (both from 1)
//   {"path": PATH, "failed": "MESSAGE"}
// A rejection is a parse error: an error that the parser raised itself, of
// its "Parse" or "Syntax" type and at a place in the source. Anything else
// the compiler throws (a TypeError of its own, say) carries no place and is
// no verdict on the file, so it is reported as "failed".
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

import less from 'less';

const CORPUS_ROOT = fileURLToPath(new URL('../../../node_modules/', import.meta.url));

function isParseError(error) {
  return (
    (error.type === 'Parse' || error.type === 'Syntax') &&
    Number.isInteger(error.index) &&
    Number.isInteger(error.line)
  );
}

function verdict(path) {
  const source = readFileSync(CORPUS_ROOT + path, 'utf8');
  let outcome;
  try {
    less.parse(source, { javascriptEnabled: true, processImports: false }, (error) => {
      if (!error) outcome = { path, accepted: true };
      else if (isParseError(error)) {
        outcome = { path, rejected: `${error.line}:${error.column + 1} ${error.message}` };
      } else outcome = { path, failed: `${error.type}: ${error.message}` };
    });
  } catch (error) {
    outcome = { path, failed: `${error.name}: ${error.message}` };
  }
  // Without imports to read, the parse step answers before it returns.
  return outcome ?? { path, failed: 'less.parse gave no answer' };
}

const list = readFileSync(process.argv[2] ?? 0, 'utf8');
const out = [];
for (const line of list.split('\n')) {
  const path = line.trim();
  if (path) out.push(JSON.stringify(verdict(path)));
}
process.stdout.write(out.join('\n') + '\n');
