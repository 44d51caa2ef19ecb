// bench-answer-roads: what each road costs to hand a bare page of the web view a long JSON
// answer (answer-roads.html in the viewer): the script-message reply, the fetch from the scheme
// (read as text, as JSON, or as bytes decoded), and a script the view evaluates. Sizes of
// about 0.1, 0.5, 1.3 and 5 MB shaped as a pattern's answer, and the open benchmark's
// 2,000-sample answer as the back end writes it. Medians over QS_BENCH_REPS (3) runs of the
// viewer, each itself the median of 11 per road.
import { copyFileSync, writeFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import os from 'node:os';
import path from 'node:path';
import { medianOf, reps, view } from './lib.mjs';
import { runFolder } from '../../tests/e2e/lib/temp.js';
import { patternFile } from '../open/pattern.mjs';

const steps = path.join(path.dirname(path.dirname(process.env.QS_BINARY)), 'bench', 'open', 'bench-open-steps');
const dir = runFolder('qs-answer-roads-');
copyFileSync(path.join(import.meta.dirname, 'answer-roads.html'), path.join(dir, 'answer-roads.html'));
const durations = JSON.parse(execFileSync(steps, ['--durations'], { encoding: 'utf8' }));
writeFileSync(path.join(dir, 'open-2000.opn'), patternFile(2000, 'Open A', durations));
writeFileSync(path.join(dir, 'real.json'), execFileSync(steps, ['--answer', path.join(dir, 'open-2000.opn')], { maxBuffer: 64 << 20 }));

const runs = [];
for (let r = 0; r < reps; r++) {
  const got = await view(dir, 'answer-roads.html', { BENCH_ACCELERATION: 'never' });
  if (got.page.error) throw new Error(got.page.error);
  runs.push(got.page);
}
console.log(JSON.stringify({ benchmark: 'answer-roads', runs: reps, load: os.loadavg().map((x) => Math.round(x * 100) / 100), sizes: medianOf(runs) }, null, 2));
