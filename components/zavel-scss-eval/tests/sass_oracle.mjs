// Asks the Sass compiler from npm what it makes of small SCSS cases, for the
// differential tests of the SCSS evaluators. Only tests run it; the product
// never does.
//
// Usage: node sass_oracle.mjs [LIST]
// LIST (standard input when absent) holds one JSON case a line; for each case
// one JSON line follows, in list order:
//   {"value": EXPR}      compiles «a { b: EXPR }»      -> {"value": TEXT} or {"value": null}
//                                                         (null: sass printed no declaration)
//   {"moduleValue": EXPR} the same, after «@use» of every built-in module
//                         ("sass:math", "sass:string", …), for calls such as
//                         «string.index(…)»
//   {"condition": EXPR}  compiles «@if EXPR {…} @else {…}» -> {"truthy": true|false}
//   {"source": SCSS}     compiles the whole text       -> {"css": TEXT}
//   {"indented": SASS}   the same for a text in the indented syntax
//   {"file": PATH}       compiles the SCSS file at PATH (absolute), its imports
//                        found beside it and in the node_modules holding it
//                                                      -> {"css": TEXT}
//   {"fileText": PATH\nTEXT} compiles TEXT as if it were the file at PATH (its
//                        syntax from PATH's ending, its imports found as for
//                        "file")                       -> {"css": TEXT}
// A case sass refuses gives {"error": MESSAGE}. Output is sass's "expanded"
// style, without the @charset rule sass puts before non-ASCII output;
// deprecation warnings are silenced, since the cases use the global built-ins
// on purpose.
import { pathToFileURL } from 'node:url';

import * as sass from 'sass';

import { answerEachLine } from './oracle_lines.mjs';

const quietLogger = { warn() {}, debug() {} };

function loadPathsOf(file) {
  const marker = '/node_modules/';
  const at = file.lastIndexOf(marker);
  return at < 0 ? [] : [file.slice(0, at + marker.length - 1)];
}

function compileFile(file) {
  return sass.compile(file, { style: 'expanded', logger: quietLogger, loadPaths: loadPathsOf(file) })
    .css;
}

function compileFileText(pathAndText) {
  const newline = pathAndText.indexOf('\n');
  const file = pathAndText.slice(0, newline);
  return sass.compileString(pathAndText.slice(newline + 1), {
    url: pathToFileURL(file),
    syntax: file.endsWith('.sass') ? 'indented' : 'scss',
    style: 'expanded',
    logger: quietLogger,
    loadPaths: loadPathsOf(file),
  }).css;
}

function compile(source, syntax = 'scss') {
  return sass.compileString(source, { syntax, style: 'expanded', logger: quietLogger }).css;
}

const DECLARATION = /^(?:@charset "UTF-8";\n)?a \{\n {2}b: ([\s\S]*);\n\}$/;

const BUILTIN_MODULES = ['color', 'list', 'map', 'math', 'meta', 'selector', 'string']
  .map((name) => `@use "sass:${name}";\n`)
  .join('');

function declarationValue(source) {
  const css = compile(source);
  if (css === '') return { value: null };
  const match = DECLARATION.exec(css);
  return match ? { value: match[1] } : { error: `unexpected output ${JSON.stringify(css)}` };
}

function answer(testCase) {
  try {
    if ('value' in testCase) return declarationValue(`a { b: ${testCase.value}; }`);
    if ('moduleValue' in testCase) {
      return declarationValue(`${BUILTIN_MODULES}a { b: ${testCase.moduleValue}; }`);
    }
    if ('condition' in testCase) {
      const css = compile(`@if ${testCase.condition} { a { b: t; } } @else { a { b: f; } }`);
      return { truthy: css.includes('b: t') };
    }
    if ('source' in testCase) return { css: compile(testCase.source) };
    if ('indented' in testCase) return { css: compile(testCase.indented, 'indented') };
    if ('file' in testCase) return { css: compileFile(testCase.file) };
    if ('fileText' in testCase) return { css: compileFileText(testCase.fileText) };
    return {
      error:
        'a case holds "value", "moduleValue", "condition", "source", "indented", "file" or "fileText"',
    };
  } catch (error) {
    return { error: String(error.message ?? error).split('\n')[0] };
  }
}

await answerEachLine(answer);
