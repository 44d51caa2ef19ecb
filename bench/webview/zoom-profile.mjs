// Where a zoom step's script goes at QS_BENCH_SIZES samples (2,000): the signed-in editor opens
// the zoom benchmark's pattern (QS_BENCH_ZOOM_PATTERN as there) and takes its sixteen steps twice (the first pass warms up), the
// second under the web view's script profiler. Prints, per step, the blocks painted in view,
// the block elements and key diamonds on the page before the step and after its slices, and
// the page's timed parts; then the functions with the most profile samples over the profiled
// pass (own and inclusive). Not one of make bench's: a tool for finding where the time goes,
// best run on a build whose interface is not minified.
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { busiestFunctions } from './inspector.mjs';
import { timedStep } from './page-steps.mjs';
import { patternFile, realisticPatternFile, TRACKS } from './pattern-file.mjs';
import { signedInEditor } from './signed-in-editor.mjs';

const e2e = (file) => import(path.join(import.meta.dirname, '../../tests/e2e/lib', file));
const { until } = await e2e('editor.js');

const n = Number(process.env.QS_BENCH_SIZES ?? 2000);
const top = Number(process.env.QS_BENCH_TOP ?? 30);
const STEPS = [...Array(4).fill('zoom-out'), ...Array(4).fill('zoom-in'), ...Array(4).fill('zoom-out'), ...Array(4).fill('zoom-in')];

const COUNTS = `async () => ({
  blocks: document.querySelectorAll('[data-testid="sample-block"]').length,
  diamonds: document.querySelectorAll('[data-testid="key-diamond"], [data-testid="keyframe-diamond"]').length,
  nodes: document.getElementsByTagName('*').length,
  lanes_painted: [...document.querySelectorAll('[data-testid="lane-canvas"]')].filter((c) => c.style.width && c.style.width !== '0px').length,
})`;
const STEP = (button) => timedStep(`() => document.querySelector('[data-testid="${button}"]').click()`);
const QUIET = `async () => {
  for (let i = 0; i < 150; i++) await new Promise((r) => requestAnimationFrame(r));
}`;

const page = await signedInEditor();
try {
  await page.open(process.env.QS_BENCH_ZOOM_PATTERN === 'one-signal' ? patternFile(n) : realisticPatternFile(n), TRACKS);
  const pass = async (label) => {
    const rows = [];
    for (const button of STEPS) {
      const before = await page.run(COUNTS);
      const t = await page.run(STEP(button));
      const after = await page.run(COUNTS);
      rows.push({ button, ms: Math.round(t.all), script: Math.round(t.script), callbacks: Math.round(t.callbacks), render: Math.round(t.render),
        lanes_painted: after.lanes_painted, blocks_before: before.blocks, blocks_after_step: after.blocks, diamonds: after.diamonds, nodes: after.nodes });
    }
    console.log(label);
    console.table(rows);
  };
  await pass('warm-up pass');
  // QS_BENCH_SHOTS=DIR: a picture of the window at each zoom level, once its elements have come.
  if (process.env.QS_BENCH_SHOTS) {
    const id = execFileSync('xdotool', ['search', '--name', '^Studio.*'], { encoding: 'utf8' }).trim().split('\n')[0];
    for (const [i, button] of ['zoom-out', 'zoom-out', 'zoom-out', 'zoom-out', 'zoom-in', 'zoom-in', 'zoom-in', 'zoom-in'].entries()) {
      await page.run(STEP(button));
      await page.run(QUIET);
      execFileSync('import', ['-window', id, path.join(process.env.QS_BENCH_SHOTS, `zoom-${i}-${button}.png`)]);
    }
  }
  await page.run(QUIET);
  const { inspector } = page;
  await inspector.call('ScriptProfiler.startTracking', { includeSamples: true });
  await pass('profiled pass');
  await inspector.call('ScriptProfiler.stopTracking');
  await until(async () => inspector.events.some((e) => e.method === 'ScriptProfiler.trackingComplete'), 'the profile', 30000);
  const samples = inspector.events.find((e) => e.method === 'ScriptProfiler.trackingComplete')?.params.samples?.stackTraces ?? [];
  console.log(JSON.stringify({ samples: samples.length, ...busiestFunctions(samples, top) }, null, 1));
} finally {
  await page.stop();
}
