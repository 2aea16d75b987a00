// Times the pinned Sass compiler on one entry file in a warm process, for
// the module evaluation benchmark's comparison. Only the benchmark runs it.
//
// Usage: node sass_compile_timing.mjs LIST
// The first line of LIST is "WARMUP RUNS PATH": the entry at PATH is compiled
// WARMUP times untimed, then RUNS times timed. The answer is one line
// "loaded COUNT" (the files the compile read), then the milliseconds of each
// timed compile, one a line; or one line "error MESSAGE".
import { readFileSync } from 'node:fs';
import { performance } from 'node:perf_hooks';

import * as sass from 'sass';

const quietLogger = { warn() {}, debug() {} };

function compile(file) {
  return sass.compile(file, { style: 'expanded', logger: quietLogger });
}

const [warmup, runs, ...path] = readFileSync(process.argv[2], 'utf8').split('\n')[0].split(' ');
const file = path.join(' ');
try {
  let loaded = 0;
  for (let at = 0; at < Number(warmup); ++at) loaded = compile(file).loadedUrls.length;
  const lines = [`loaded ${loaded}`];
  for (let at = 0; at < Number(runs); ++at) {
    const start = performance.now();
    compile(file);
    lines.push(String(performance.now() - start));
  }
  process.stdout.write(lines.join('\n') + '\n');
} catch (error) {
  process.stdout.write(`error ${String(error.message ?? error).split('\n')[0]}\n`);
}
