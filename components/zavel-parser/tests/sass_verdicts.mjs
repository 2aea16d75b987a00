// Asks the Sass compiler from npm whether it compiles each of a list of whole
// SCSS and indented-Sass files: the file is compiled on its own
// (`compileString`, its syntax from its ending, no load paths and no
// importers, so only the built-in `sass:` modules can be used), and any error
// the compiler reports about the source, at parse or evaluation time, rejects
// it. The parser tests compare these verdicts with our own diagnostics.
//
// Usage: node sass_verdicts.mjs [LIST]
// LIST (standard input when absent) holds one path a line, absolute or
// relative to the repository root. For each file one JSON line follows, in
// list order, with the path as listed:
//   {"path": PATH, "accepted": true}
//   {"path": PATH, "rejected": "LINE:COLUMN MESSAGE"}   (both from 1)
//   {"path": PATH, "failed": "MESSAGE"}
// A rejection is an error of the compiler's own Exception type, which places
// its message in the source. Anything else (a file that cannot be read, an
// ending that names no Sass syntax, an error of the compiler's own code) is no
// verdict on the file, so it is reported as "failed". Warnings, deprecations
// among them, are silenced: they do not stop a compilation.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import * as sass from 'sass';

const REPOSITORY_ROOT = fileURLToPath(new URL('../../../', import.meta.url));

const SYNTAX_BY_ENDING = { '.scss': 'scss', '.sass': 'indented' };

const quietLogger = { warn() {}, debug() {} };

function verdict(path) {
  const syntax = SYNTAX_BY_ENDING[path.slice(path.lastIndexOf('.'))];
  if (!syntax) return { path, failed: 'the file ends in neither .scss nor .sass' };
  let source;
  try {
    source = readFileSync(resolve(REPOSITORY_ROOT, path), 'utf8');
  } catch (error) {
    return { path, failed: `${error.name}: ${error.message}` };
  }
  try {
    sass.compileString(source, { syntax, logger: quietLogger });
    return { path, accepted: true };
  } catch (error) {
    if (!(error instanceof sass.Exception)) {
      return { path, failed: `${error.name}: ${error.message}` };
    }
    const start = error.span.start;
    return { path, rejected: `${start.line + 1}:${start.column + 1} ${error.sassMessage}` };
  }
}

const list = readFileSync(process.argv[2] ?? 0, 'utf8');
const out = [];
for (const line of list.split('\n')) {
  const path = line.trim();
  if (path) out.push(JSON.stringify(verdict(path)));
}
process.stdout.write(out.join('\n') + '\n');
