// Asks the Less compiler from npm what it makes of small Less style sheets,
// for the differential tests of the Less side of the static evaluator. Only
// tests run it; the product never does.
//
// Usage: node less_oracle.mjs [LIST]
// LIST (standard input when absent) holds one JSON case a line; for each case
// one JSON line follows, in list order:
//   {"source": LESS}  compiles the whole text  -> {"css": TEXT}
// A case Less refuses gives {"error": MESSAGE}.
import less from 'less';

import { answerEachLine } from './oracle_lines.mjs';

async function answer(testCase) {
  if (!('source' in testCase)) return { error: 'a case holds "source"' };
  try {
    const output = await less.render(testCase.source, {});
    return { css: output.css };
  } catch (error) {
    return { error: String(error.message ?? error).split('\n')[0] };
  }
}

await answerEachLine(answer);
