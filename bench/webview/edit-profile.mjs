// Where an edit's frame goes at QS_BENCH_SIZES samples (2,000): the signed-in editor holds the
// playhead benchmarks' pattern; the last track's mute button is pressed, then Ctrl+Z is pressed,
// each from a script, under the web view's Timeline. Prints for each the records by kind, the
// areas laid out (by root) and painted (by clip); then, from the page's own marks (the
// Timeline's records carry no times in this web view), the medians of QS_BENCH_REPS (8) such
// edits: the script (the event's handlers and the microtasks they queued), the animation frame's
// callbacks and the rendering after them; and the functions with the most script profiler
// samples over those edits (best read on a build whose interface is not minified). Not one of
// make bench's: a tool for finding what an edit's repaint holds Space behind (bench-play-loop).
import path from 'node:path';
import { busiestFunctions, kindsAndAreas } from './inspector.mjs';
import { timedStep } from './page-steps.mjs';
import { signedInEditor } from './signed-in-editor.mjs';
import { patternFile } from './playhead-pattern.mjs';

const e2e = (file) => import(path.join(import.meta.dirname, '../../tests/e2e/lib', file));
const { until } = await e2e('editor.js');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const n = Number(process.env.QS_BENCH_SIZES ?? 2000);
const reps = Number(process.env.QS_BENCH_REPS ?? 8);
const top = Number(process.env.QS_BENCH_TOP ?? 25);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const ACTIONS = {
  mute: `() => [...document.querySelectorAll('[data-testid="track-mute"]')].at(-1).click()`,
  undo: `() => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'z', code: 'KeyZ', ctrlKey: true, bubbles: true }))`,
};

const page = await signedInEditor();
try {
  await page.open(patternFile(n), 20);
  const { inspector } = page;
  await inspector.call('Timeline.enable').catch(() => {});
  for (const [name, action] of Object.entries(ACTIONS)) {
    await sleep(1500);
    const from = inspector.records.length;
    await inspector.call('Timeline.start', { maxCallStackDepth: 0 });
    await page.run(`async () => (${action})()`);
    await sleep(500);
    await inspector.call('Timeline.stop');
    await sleep(300);
    const { kinds, areas } = kindsAndAreas(inspector.records.slice(from));
    console.log(`== ${name}`);
    console.table(kinds);
    console.table(Object.entries(areas).sort((a, b) => b[1] - a[1]).slice(0, 15));
  }
  // The timed edits: mutes and then their undos, each from a quiet page, then the same under
  // the script profiler.
  const timed = {};
  const profiles = {};
  for (const profiled of [false, true]) {
    for (const [name, action] of Object.entries(ACTIONS)) {
      if (profiled) await inspector.call('ScriptProfiler.startTracking', { includeSamples: true });
      const rows = [];
      for (let r = 0; r < (profiled ? reps * Number(process.env.QS_BENCH_PROFILE_TIMES ?? 1) : reps); r++) {
        rows.push(await page.run(timedStep(action)));
        await sleep(100);
      }
      if (!profiled) {
        timed[name] = Object.fromEntries(Object.keys(rows[0]).map((k) => [k, Math.round(median(rows.map((x) => x[k])) * 10) / 10]));
        continue;
      }
      const done = inspector.events.length;
      await inspector.call('ScriptProfiler.stopTracking');
      await until(async () => inspector.events.slice(done).some((e) => e.method === 'ScriptProfiler.trackingComplete'), 'the profile', 30000);
      const samples = inspector.events.slice(done).find((e) => e.method === 'ScriptProfiler.trackingComplete')?.params.samples?.stackTraces ?? [];
      profiles[name] = { samples: samples.length, ...busiestFunctions(samples, top) };
    }
  }
  console.log(`medians of ${reps} edits at ${n} samples, ms (page marks)`);
  console.table(timed);
  console.log(JSON.stringify(profiles, null, 1));
} finally {
  await page.stop();
}
