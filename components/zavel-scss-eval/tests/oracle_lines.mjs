// Shared by the oracle scripts beside the tests: reads one JSON case a line
// from the list file named by the first argument (standard input when
// absent), answers each case with `answer` (which may be async), and writes
// one JSON answer a line, in list order.
import { readFileSync } from 'node:fs';

export async function answerEachLine(answer) {
  const input = readFileSync(process.argv[2] ?? 0, 'utf8');
  const lines = [];
  for (const line of input.split('\n')) {
    if (line.trim() === '') continue;
    lines.push(JSON.stringify(await answer(JSON.parse(line))));
  }
  process.stdout.write(lines.length ? lines.join('\n') + '\n' : '');
}
