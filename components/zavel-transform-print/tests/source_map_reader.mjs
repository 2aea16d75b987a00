// Reads printed source maps with the source-map reader from npm, as a tool
// outside this project would, and checks that every mapping leads from a
// word of the printed text to the same word of the source. Only tests run it.
//
// Usage: node source_map_reader.mjs LIST
// LIST holds one JSON case a line: {"path": P, "generated": TEXT, "map": MAP},
// MAP a version-3 source map whose first source content is the source. For
// each case one line follows, in list order: "ok N" (N mappings checked), or
// "P: MESSAGE" naming the first mapping that leads elsewhere.
import { readFileSync } from 'node:fs';

import { SourceMapConsumer } from 'source-map-js';

const WHITE_SPACE = /[ \t\n\f\r]/;
const PUNCTUATION = /[,;:{}()[\]"']/;

// The word at `column` of `line` (UTF-16 units, as the map counts), after
// white space: one punctuation character, or a run up to white space,
// punctuation or a comment's end, at most 24 characters.
function wordAt(lines, line, column) {
  let text = lines[line] ?? '';
  let at = column;
  // White space may run across line ends.
  while (line < lines.length) {
    while (at < text.length && WHITE_SPACE.test(text[at])) at += 1;
    if (at < text.length) break;
    line += 1;
    text = lines[line] ?? '';
    at = 0;
  }
  if (at >= text.length) return '';
  if (PUNCTUATION.test(text[at])) return text[at];
  // A comment's ends part words too: `*//*` is two comments.
  let end = at;
  while (end < text.length && end - at < 24 && !WHITE_SPACE.test(text[end]) &&
         !PUNCTUATION.test(text[end]) && !(end > at && text.startsWith('/*', end)) &&
         !(end > at + 1 && text.startsWith('*/', end - 2))) {
    end += 1;
  }
  return text.slice(at, end);
}

function check(testCase) {
  const consumer = new SourceMapConsumer(testCase.map);
  const generated = testCase.generated.split('\n');
  const original = (testCase.map.sourcesContent[0] ?? '').split('\n');
  let count = 0;
  let failure = null;
  consumer.eachMapping((mapping) => {
    if (failure !== null) return;
    count += 1;
    const printed = wordAt(generated, mapping.generatedLine - 1, mapping.generatedColumn);
    const source = wordAt(original, mapping.originalLine - 1, mapping.originalColumn);
    if (printed !== source) {
      failure = `${mapping.generatedLine}:${mapping.generatedColumn} shows \`${printed}\`, ` +
                `its source ${mapping.originalLine}:${mapping.originalColumn} \`${source}\``;
    }
  });
  return failure === null ? `ok ${count}` : `${testCase.path}: ${failure}`;
}

const lines = readFileSync(process.argv[2], 'utf8').split('\n').filter((line) => line !== '');
for (const line of lines) process.stdout.write(check(JSON.parse(line)) + '\n');
