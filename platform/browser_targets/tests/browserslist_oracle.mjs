// Asks the reference browser query resolver from npm, on the same pinned
// browser data as ours, what each of a list of queries names. The resolver
// tests compare its answers with our own.
//
// Usage: node browserslist_oracle.mjs LIST
// LIST holds one query a line, each a JSON string (so a query may hold any
// character). For each query one line follows, in list order, its fields
// separated by tabs:
//   targets<TAB>chrome 120<TAB>chrome 119...   (the resolver's order)
//   error<TAB>MESSAGE                          (blanks for line breaks)
// A query given, the resolver reads no configuration file.
import { readFileSync } from 'node:fs';

import browserslist from 'browserslist';

const [list] = process.argv.slice(2);
const lines = readFileSync(list, 'utf8').split('\n').filter((line) => line !== '');
for (const line of lines) {
  const query = JSON.parse(line);
  let answer;
  try {
    answer = ['targets', ...browserslist(query)];
  } catch (error) {
    answer = ['error', String(error.message).replace(/\s/g, ' ')];
  }
  console.log(answer.join('\t'));
}
