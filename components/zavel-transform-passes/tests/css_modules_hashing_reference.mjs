// The reference side of the CSS Modules hashing differential test: the
// reference CSS tool from npm (lightningcss-cli) reads a sheet as a CSS
// Module and names its local classes, and postcss reads the class names in
// the selectors of the tool's output and of ours.
//
// Usage: node css_modules_hashing_reference.mjs LIST
// LIST holds one request a line, in tab-separated fields; one JSON line
// answers each, in list order:
//   "renames SHEET OUTPUT": the tool reads the CSS file SHEET as a CSS Module
//   whose local names become "[local]_h", and writes the sheet it makes to
//   OUTPUT and its exports to OUTPUT.json. Answer {"sheet": SHEET,
//   "renames": [[NAME, WRITTEN], ...]}, sorted by NAME: each exported name
//   that is a class name in SHEET's selectors, with its exported name
//   written as an identifier of a selector (the tool's export list holds
//   names with their escapes decoded). Names it exports for keyframes, ids
//   or custom properties are left out.
//   "classes LABEL REFERENCE OURS": both CSS files' class names in
//   selectors, escapes decoded. Answer {"label": LABEL, "reference": N,
//   "onlyReference": [...], "onlyOurs": [...]}: N counts the names of
//   REFERENCE, and each list holds, sorted, the names one file has and the
//   other lacks.
// A file postcss cannot read, or a tool run that fails, answers
// {"sheet" or "label": ..., "error": REASON}. Nothing is fetched.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

import postcss from 'postcss';

const TOOL = fileURLToPath(
  new URL('../../../node_modules/lightningcss-cli-linux-x64-gnu/lightningcss', import.meta.url));

const isHexDigit = (c) => /^[0-9a-fA-F]$/.test(c);
const isNameStart = (c) => /^[a-zA-Z_]$/.test(c) || c.codePointAt(0) >= 0x80;
const isNameCharacter = (c) => isNameStart(c) || /^[0-9-]$/.test(c);
const isNewline = (c) => c === '\n' || c === '\r' || c === '\f';
const startsEscape = (text, at) => text[at] === '\\' && at + 1 < text.length && !isNewline(text[at + 1]);

// The escape at `at` of `text` (its backslash) decoded, and where it ends.
function readEscape(text, at) {
  let end = at + 1;
  if (!isHexDigit(text[end])) {
    const character = String.fromCodePoint(text.codePointAt(end));
    return [character, end + character.length];
  }
  while (end < text.length && end < at + 7 && isHexDigit(text[end])) ++end;
  const code = parseInt(text.slice(at + 1, end), 16);
  if (text[end] === '\r' && text[end + 1] === '\n') end += 2;
  else if (/^[ \t\n\r\f]$/.test(text[end] ?? '')) end += 1;
  const valid = code !== 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
  return [valid ? String.fromCodePoint(code) : '\ufffd', end];
}

// The identifier that starts at `at` of `text`, decoded, and where it ends;
// null when none starts there.
function readIdentifier(text, at) {
  const first = text[at] ?? '';
  const second = text[at + 1] ?? '';
  const starts = first === '-'
    ? isNameStart(second) || second === '-' || startsEscape(text, at + 1)
    : isNameStart(first) || startsEscape(text, at);
  if (!starts) return null;
  let name = '';
  let end = at;
  while (end < text.length) {
    if (startsEscape(text, end)) {
      const [character, next] = readEscape(text, end);
      name += character;
      end = next;
    } else if (isNameCharacter(text[end])) {
      const character = String.fromCodePoint(text.codePointAt(end));
      name += character;
      end += character.length;
    } else {
      break;
    }
  }
  return [name, end];
}

// Adds the class names of `selector` to `names`: a "." and an identifier,
// outside strings and attribute brackets.
function addClassNames(selector, names) {
  let brackets = 0;
  for (let at = 0; at < selector.length;) {
    const c = selector[at];
    if (c === '"' || c === "'") {
      for (++at; at < selector.length && selector[at] !== c; ++at) {
        if (selector[at] === '\\') ++at;
      }
      ++at;
    } else if (c === '\\') {
      at = startsEscape(selector, at) ? readEscape(selector, at)[1] : at + 1;
    } else if (c === '.' && brackets === 0) {
      const identifier = readIdentifier(selector, at + 1);
      if (identifier) names.add(identifier[0]);
      at = identifier ? identifier[1] : at + 1;
    } else {
      if (c === '[') ++brackets;
      else if (c === ']' && brackets > 0) --brackets;
      ++at;
    }
  }
}

// The class names in the selectors of the CSS file at `path`; the steps of
// @keyframes have no selectors.
function classNamesOf(path) {
  const names = new Set();
  postcss.parse(readFileSync(path, 'utf8')).walkRules((rule) => {
    const parent = rule.parent;
    if (parent.type === 'atrule' && /keyframes$/i.test(parent.name)) return;
    addClassNames(rule.selector, names);
  });
  return names;
}

// `name` written as an identifier, each character that cannot stand in one
// as written escaped.
function writtenIdentifier(name) {
  let written = '';
  const characters = [...name];
  characters.forEach((character, index) => {
    const code = character.codePointAt(0);
    const leadingDigit = /^[0-9]$/.test(character) &&
      (index === 0 || (index === 1 && characters[0] === '-'));
    if (code === 0) written += '\ufffd';
    else if (code < 0x20 || code === 0x7f || leadingDigit) written += `\\${code.toString(16)} `;
    else if (character === '-' && characters.length === 1) written += '\\-';
    else if (isNameCharacter(character)) written += character;
    else written += `\\${character}`;
  });
  return written;
}

function renames(sheet, output) {
  const exportsPath = `${output}.json`;
  execFileSync(TOOL, ['--css-modules', exportsPath, '--css-modules-pattern', '[local]_h',
    '--output-file', output, sheet], { stdio: ['ignore', 'ignore', 'pipe'] });
  const classes = classNamesOf(sheet);
  const exported = JSON.parse(readFileSync(exportsPath, 'utf8'));
  return Object.entries(exported)
    .filter(([name]) => classes.has(name))
    .map(([name, { name: exportedName }]) => [name, writtenIdentifier(exportedName)])
    .sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
}

function classes(reference, ours) {
  const left = classNamesOf(reference);
  const right = classNamesOf(ours);
  const missingFrom = (names, other) => [...names].filter((name) => !other.has(name)).sort();
  return {
    reference: left.size,
    onlyReference: missingFrom(left, right),
    onlyOurs: missingFrom(right, left),
  };
}

for (const line of readFileSync(process.argv[2], 'utf8').split('\n')) {
  if (!line) continue;
  const [request, ...fields] = line.split('\t');
  const key = request === 'renames' ? 'sheet' : 'label';
  try {
    if (request === 'renames') {
      console.log(JSON.stringify({ sheet: fields[0], renames: renames(fields[0], fields[1]) }));
    } else if (request === 'classes') {
      console.log(JSON.stringify({ label: fields[0], ...classes(fields[1], fields[2]) }));
    } else {
      console.log(JSON.stringify({ label: line, error: `unknown request "${request}"` }));
    }
  } catch (error) {
    console.log(JSON.stringify({ [key]: fields[0], error: String(error.message) }));
  }
}
