// The reference side of the minify differential test: whether a sheet our
// passes rewrote still means what the sheet did before, judged by the
// reference minifier and parser from npm (lightningcss-cli, postcss).
//
// Usage: node minify_reference.mjs LIST
// LIST holds one case a line as "LABEL<TAB>BEFORE<TAB>AFTER", BEFORE and AFTER
// being paths of CSS files. For each case one JSON line follows, in list
// order:
//   {"label": LABEL, "declarations": N, "differences": [{"key": K, "before": V, "after": W}, ...]}
// or, when BEFORE does not parse with postcss (nothing to judge by),
//   {"label": LABEL, "unreadable": REASON},
// or, when AFTER does not,
//   {"label": LABEL, "error": REASON}.
// Both files are minified by lightningcss (no targets, error recovery) and
// parsed by postcss; their effective declarations are compared: per at-rule
// path, selector of a list (a nested rule's unnested) and property the last
// value, an important one winning over later plain ones, white space around
// "," "(" ")" and "/" dropped. K is "AT-RULES | SELECTOR | PROPERTY"; a
// missing side is null. A vendor-prefixed declaration that AFTER lacks also
// carries "unprefixedBefore" and "unprefixedAfter": the values BEFORE and
// AFTER give the same key without the prefix, or null. N counts the keys of
// BEFORE. Nothing is fetched.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

import postcss from 'postcss';

const MINIFIER = fileURLToPath(
  new URL('../../../node_modules/lightningcss-cli-linux-x64-gnu/lightningcss', import.meta.url));

function minify(path) {
  return execFileSync(MINIFIER, ['--minify', '--error-recovery', path], {
    encoding: 'utf8', maxBuffer: 1 << 28, stdio: ['ignore', 'pipe', 'ignore'] });
}

// The prefix of a key's property, after the last separator.
const VENDOR_PREFIXED_PROPERTY = / \| -(webkit|moz|ms|o)-(?=[^|]*$)/;

const squeeze = (text) => text.replace(/\s*([,()/])\s*/g, '$1').replace(/\s+/g, ' ').trim();

// A selector of a rule nested in a rule whose selector is `parent`, as
// unnested: each "&" stands for the parent, and a selector without one is
// relative to it (a descendant, or what its leading combinator says).
const unnest = (parent, selector) => {
  if (!parent) return selector;
  return selector.includes('&') ? selector.replaceAll('&', parent) : `${parent} ${selector}`;
};

function effectiveDeclarations(css) {
  const effective = new Map();
  postcss.parse(css).walkDecls((decl) => {
    const ancestors = [];
    for (let node = decl.parent; node && node.type !== 'root'; node = node.parent) {
      ancestors.unshift(node);
    }
    // The at-rules around, outermost first, and the selectors of the rules
    // around unnested, so that a nested sheet and its unnested rewrite give
    // the same keys.
    const path = [];
    let selectors = [''];
    for (const node of ancestors) {
      if (node.type === 'atrule') path.push(`@${node.name} ${squeeze(node.params)}`);
      if (node.type !== 'rule') continue;
      selectors = selectors.flatMap((parent) => node.selectors.map((own) => unnest(parent, own)));
    }
    const value = squeeze(decl.value) + (decl.important ? ' !important' : '');
    // One key per selector of the list, so that rules the minifier merges or
    // splits differently still compare.
    for (const selector of selectors) {
      const key = [...path, squeeze(selector), decl.prop].join(' | ');
      const previous = effective.get(key);
      if (previous && previous.endsWith('!important') && !decl.important) continue;
      effective.set(key, value);
    }
  });
  return effective;
}

// Why postcss refuses the file at `path`, or null when it reads it.
function refusal(path) {
  try {
    postcss.parse(readFileSync(path, 'utf8'));
    return null;
  } catch (error) {
    return String(error.message);
  }
}

const minifiedBefore = new Map();
const readable = new Map();  // of each BEFORE: null, or why postcss refuses it
for (const line of readFileSync(process.argv[2], 'utf8').split('\n')) {
  if (!line) continue;
  const [label, before, after] = line.split('\t');
  if (!readable.has(before)) readable.set(before, refusal(before));
  if (readable.get(before) !== null) {
    console.log(JSON.stringify({ label, unreadable: readable.get(before) }));
    continue;
  }
  const error = refusal(after);
  if (error !== null) {
    console.log(JSON.stringify({ label, error }));
    continue;
  }
  if (!minifiedBefore.has(before)) minifiedBefore.set(before, effectiveDeclarations(minify(before)));
  const left = minifiedBefore.get(before);
  const right = effectiveDeclarations(minify(after));
  const differences = [];
  for (const [key, value] of left) {
    if (right.get(key) === value) continue;
    const difference = { key, before: value, after: right.get(key) ?? null };
    const unprefixed = key.replace(VENDOR_PREFIXED_PROPERTY, ' | ');
    if (difference.after === null && unprefixed !== key) {
      difference.unprefixedBefore = left.get(unprefixed) ?? null;
      difference.unprefixedAfter = right.get(unprefixed) ?? null;
    }
    differences.push(difference);
  }
  for (const [key, value] of right) {
    if (!left.has(key)) differences.push({ key, before: null, after: value });
  }
  console.log(JSON.stringify({ label, declarations: left.size, differences }));
}
