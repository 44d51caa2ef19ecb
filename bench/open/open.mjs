// bench-open: File > Open in the signed-in editor, the dialog answered at once, for a pattern
// of 20 and one of 2,000 samples on 20 tracks of many signals, with crops, speeds, repeats and
// volume and spatial envelopes. Each open is timed from the file's choice to the new pattern
// painted, in steps (the page's marks: open:chosen, open:answered, open:stored, open:painted):
// the back end's read, checks and answer (bench-open-steps on the same file), the answer across
// the bridge (what is left of chosen to answered), the stores, the first paint. Also whether the
// busy sign showed. Medians of QS_BENCH_REPS (8) opens per size, alternating two files.
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { patternFile } from './pattern.mjs';
import { runFolder } from '../../tests/e2e/lib/temp.js';

const top = path.resolve(import.meta.dirname, '../..');
const { openEditor, until } = await import(path.join(top, 'tests/e2e/lib/editor.js'));
const { sleep } = await import(path.join(top, 'tests/e2e/lib/app.js'));

const bin = process.env.QS_BENCH_BIN;
const reps = Number(process.env.QS_BENCH_REPS ?? 8);
const sizes = (process.env.QS_BENCH_SIZES ?? '20,2000').split(',').map(Number);
const work = runFolder('qs-bench-open-');
const durations = JSON.parse(execFileSync(path.join(bin, 'bench-open-steps'), ['--durations'], { encoding: 'utf8' }));

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
};
const round = (x, d = 2) => (x === undefined || Number.isNaN(x) ? undefined : Math.round(x * 10 ** d) / 10 ** d);

const PROBE = `
  performance.clearMarks();
  window.__benchBusy = false;
  if (!window.__benchBusyObserver) {
    window.__benchBusyObserver = new MutationObserver(() => {
      if (document.querySelector('[data-testid="busy-sign"]')) window.__benchBusy = true;
    });
    window.__benchBusyObserver.observe(document.body, { childList: true, subtree: true });
  }`;
const MARKS = `return Object.fromEntries(['open:chosen', 'open:answered', 'open:stored', 'open:painted']
  .map((n) => [n, performance.getEntriesByName(n)[0]?.startTime]))`;

async function programRuns(files) {
  const ed = await openEditor({ size: [1920, 1080] });
  try {
    const { driver } = ed;
    const runs = [];
    // One open first, not counted: the page's code for it runs the first time.
    for (let r = -1; r < reps; r++) {
      const file = files[(r + 2) % 2];
      await driver.executeScript(PROBE);
      ed.app.answer(`open:${file}`);
      await ed.menu('file', 'Open File');
      await until(() => driver.executeScript(`return performance.getEntriesByName('open:painted').length > 0`), 'the open painted', 60000);
      const m = await driver.executeScript(MARKS);
      const busy = await driver.executeScript('return window.__benchBusy');
      if (r >= 0)
        runs.push({
          open_ms: m['open:painted'] - m['open:chosen'],
          chosen_to_answered_ms: m['open:answered'] - m['open:chosen'],
          stores_ms: m['open:stored'] - m['open:answered'],
          paint_ms: m['open:painted'] - m['open:stored'],
          busy,
        });
      await sleep(300);
    }
    return runs;
  } finally {
    await ed.app.stop();
  }
}

const results = {};
for (const n of sizes) {
  const files = ['A', 'B'].map((name) => {
    const file = path.join(work, `open-${n}-${name}.opn`);
    writeFileSync(file, patternFile(n, `Open ${name}`, durations));
    return file;
  });
  const steps = JSON.parse(execFileSync(path.join(bin, 'bench-open-steps'), [files[0], String(reps)], { encoding: 'utf8' }));
  const runs = await programRuns(files);
  const backEnd = steps.file_read_ms + steps.checks_ms + steps.answer_ms;
  const m = (k) => median(runs.map((r) => r[k]));
  results[n] = {
    file_bytes: steps.file_bytes,
    answer_bytes: steps.answer_bytes,
    open_ms: round(m('open_ms')),
    steps: {
      file_read_ms: round(steps.file_read_ms),
      checks_ms: round(steps.checks_ms),
      answer_ms: round(steps.answer_ms),
      answer_across_bridge_ms: round(m('chosen_to_answered_ms') - backEnd),
      stores_ms: round(m('stores_ms')),
      first_paint_ms: round(m('paint_ms')),
    },
    busy_sign_shown: runs.filter((r) => r.busy).length,
    busy_sign_due: runs.filter((r) => r.open_ms > 150).length,
    runs_ms: runs.map((r) => round(r.open_ms)),
  };
}

const goals = {};
if (results[20] && results[2000]) {
  const figure = round(results[2000].open_ms / results[20].open_ms);
  goals.open_2000_within_2x_of_20 = { figure, limit: 2, pass: figure <= 2 };
  if (figure > 2) {
    // What bounds the figure: the steps of the large open, largest first, against the small one.
    const { steps } = results[2000];
    const backEnd = round(steps.file_read_ms + steps.checks_ms + steps.answer_ms);
    const parts = [
      ['the stores', steps.stores_ms],
      ['the answer across the bridge', steps.answer_across_bridge_ms],
      ['the first paint', steps.first_paint_ms],
      ['the back end (read, checks, answer)', backEnd],
    ].sort((a, b) => b[1] - a[1]);
    goals.open_2000_within_2x_of_20.note =
      `2,000 samples open in ${results[2000].open_ms} ms against ${results[20].open_ms} ms for 20; of the 2,000: ` +
      parts.map(([name, ms]) => `${name} ${ms} ms`).join(', ');
  }
}
console.log(JSON.stringify({ benchmark: 'open', runs_per_size: reps, load: os.loadavg().map((x) => round(x)), sizes: results, goals }, null, 2));
