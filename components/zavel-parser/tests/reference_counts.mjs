// Counts the style rules and declarations that the reference parsers from npm
// see in style files: postcss for CSS, postcss-scss for SCSS, postcss-less for
// Less. The parser tests compare these counts with our own trees.
//
// Usage: node reference_counts.mjs [LIST]
// LIST (standard input when absent) holds one file a line as "DIALECT PATH",
// DIALECT being css, scss or less and PATH relative to the node_modules
// directory beside the repository root. For each file one JSON line follows,
// in list order:
//   {"path": PATH, "rules": [START, ...], "declarations": [START, ...]}
// where each START is the byte offset in the file (a byte order mark
// included) at which a node of that type starts, in document order; or, when
// the reference parser rejects the file,
//   {"path": PATH, "error": "LINE:COLUMN REASON"}
// Nothing but the three parsers is needed, and nothing is fetched.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

import postcss from 'postcss';
import less from 'postcss-less';
import scss from 'postcss-scss';

const PARSERS = { css: postcss.parse, scss: scss.parse, less: less.parse };
const CORPUS_ROOT = fileURLToPath(new URL('../../../node_modules/', import.meta.url));

// The parsers report offsets in UTF-16 code units of the text without its
// byte order mark; our trees count bytes of the whole file.
function byteOffsets(text, bomBytes) {
  if (Buffer.byteLength(text) === text.length) return (unit) => unit + bomBytes;
  const bytes = new Uint32Array(text.length + 1);
  let total = bomBytes;
  for (let unit = 0; unit < text.length; ++unit) {
    bytes[unit] = total;
    const code = text.charCodeAt(unit);
    // A surrogate pair is four bytes, counted at its first half.
    total += code < 0x80 ? 1 : code < 0x800 ? 2 : code >= 0xdc00 && code < 0xe000 ? 0 : code >= 0xd800 && code < 0xdc00 ? 4 : 3;
  }
  bytes[text.length] = total;
  return (unit) => bytes[unit];
}

function countFile(dialect, path) {
  const parse = PARSERS[dialect];
  if (!parse) return { path, error: `no reference parser for dialect "${dialect}"` };
  let text = readFileSync(CORPUS_ROOT + path, 'utf8');
  let bomBytes = 0;
  if (text.startsWith('\uFEFF')) {
    text = text.slice(1);
    bomBytes = 3;
  }
  let root;
  try {
    root = parse(text, { from: undefined });
  } catch (error) {
    const reason =
      error.name === 'CssSyntaxError'
        ? `${error.line}:${error.column} ${error.reason}`
        : `${error.name}: ${error.message}`;
    return { path, error: reason };
  }
  const toByte = byteOffsets(text, bomBytes);
  const rules = [];
  const declarations = [];
  root.walk((node) => {
    if (node.type === 'rule') rules.push(toByte(node.source.start.offset));
    if (node.type === 'decl') declarations.push(toByte(node.source.start.offset));
  });
  return { path, rules, declarations };
}

const list = readFileSync(process.argv[2] ?? 0, 'utf8');
const out = [];
for (const line of list.split('\n')) {
  const entry = line.trim();
  if (!entry) continue;
  const gap = entry.indexOf(' ');
  out.push(JSON.stringify(countFile(entry.slice(0, gap), entry.slice(gap + 1))));
}
process.stdout.write(out.join('\n') + '\n');
