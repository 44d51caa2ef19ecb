// The zoom step in the real program and where its time goes. A designer signed in at
// 1920x1080 opens a pattern of 20 or 2,000 samples on 20 tracks and presses Unzoom four times
// (each a first visit of its zoom level), then Zoom, Unzoom and Zoom four times each (repeat
// visits). Each step is timed in the page from the press to the second animation frame after
// it. One more run of each size records the web view's own Timeline through its remote
// inspector (inside this run's private network) and sums, per step, its style
// recalculations, layouts, paints and script. The floor is a bare page in a bare web view of
// the same toolkit that repaints one canvas of the lanes' size in sight, timed the same way.
// Signing in needs the local sign-in service: bench-zoom-program in the build's bench folder
// runs this as the end-to-end tests run.
import net from 'node:net';
import path from 'node:path';
import { median, reps, round, view } from './lib.mjs';
import { breakdown, inspectPage } from './inspector.mjs';
import { patternFile, TRACKS } from './pattern-file.mjs';

if (!process.env.QS_AUTH_EMULATOR) {
  console.log(JSON.stringify({ benchmark: 'zoom-program', skipped: 'signing in needs the local sign-in service (QS_AUTH_EMULATOR)' }));
  process.exit(0);
}
const { openEditor, until } = await import(path.join(import.meta.dirname, '../../tests/e2e/lib/editor.js'));

const sizes = (process.env.QS_BENCH_SIZES ?? '20,2000').split(',').map(Number);
const FIRST = Array(4).fill('zoom-out');
const REPEAT = [...Array(4).fill('zoom-in'), ...Array(4).fill('zoom-out'), ...Array(4).fill('zoom-in')];

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on('error', reject);
  });
}

// One press of a toolbar button and two animation frames; gives the milliseconds. Marks its
// start and end on the web view's Timeline.
const STEP = `
  const [button, mark] = arguments;
  const done = arguments[arguments.length - 1];
  requestAnimationFrame(() => setTimeout(() => {
    console.timeStamp(mark + ':begin');
    const t0 = performance.now();
    document.querySelector('[data-testid="' + button + '"]').click();
    requestAnimationFrame(() => requestAnimationFrame(() => {
      const ms = performance.now() - t0;
      console.timeStamp(mark + ':end');
      done(ms);
    }));
  }, 0));`;

// The lanes' size in sight, in CSS pixels.
const SIGHT = `
  const lanes = document.querySelector('[data-testid="lanes"]').getBoundingClientRect();
  const body = document.querySelector('[data-testid="timeline-body"]').getBoundingClientRect();
  return [Math.round(lanes.width), Math.round(Math.min(lanes.bottom, body.bottom) - Math.max(lanes.top, body.top))];`;

async function run(n, traced) {
  const port = traced ? await freePort() : 0;
  const env = traced ? { WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${port}` } : {};
  const ed = await openEditor({ size: [1920, 1080], env });
  let inspector;
  try {
    ed.app.answer(`open:${patternFile(n)}`);
    await ed.menu('file', 'Open File');
    await until(async () => (await ed.headers()).length >= TRACKS, `the pattern of ${n} samples opens`, 120000);
    await ed.driver.executeAsyncScript('const done = arguments[arguments.length - 1]; setTimeout(done, 500);');
    if (traced) {
      inspector = await inspectPage(port);
      await inspector.call('Timeline.enable').catch(() => {});
      await inspector.call('Timeline.start', { maxCallStackDepth: 0 });
    }
    const steps = [];
    for (const [i, button] of [...FIRST, ...REPEAT].entries()) {
      steps.push({ first: i < FIRST.length, ms: await ed.driver.executeAsyncScript(STEP, button, `step${i}`) });
    }
    const sight = await ed.driver.executeScript(SIGHT);
    if (traced) {
      await inspector.call('Timeline.stop');
      // Records of the last frames may still be on their way.
      await new Promise((r) => setTimeout(r, 500));
      steps.forEach((s, i) => (s.work = breakdown(inspector.records, `step${i}:begin`, `step${i}:end`)));
    }
    return { steps, sight };
  } finally {
    inspector?.close();
    await ed.stop();
  }
}

const runs = {};
const traces = {};
for (let r = 0; r < reps; r++) for (const n of sizes) (runs[n] ??= []).push(await run(n, false));
for (const n of sizes) traces[n] = await run(n, true);

// The floor: the same steps' count on a bare page with a canvas of the lanes' size in sight.
const [width, height] = runs[sizes[0]][0].sight;
const floorRuns = [];
for (let r = 0; r < reps; r++) {
  const out = await view(import.meta.dirname, `floor-canvas.html?w=${width}&h=${height}&steps=${FIRST.length + REPEAT.length}`,
    { WEBKIT_DISABLE_COMPOSITING_MODE: '1', BENCH_ACCELERATION: 'never' });
  floorRuns.push(...out.page.step_ms);
}

const kinds = ['style', 'layout', 'paint', 'script', 'style_count', 'layout_count'];
const medianWork = (steps) => Object.fromEntries(kinds.map((k) => [k, round(median(steps.map((s) => s.work?.[k])))]));
const at = {};
for (const n of sizes) {
  const all = runs[n].flatMap((x) => x.steps);
  const traced = traces[n].steps;
  at[n] = {
    zoom_step_ms: round(median(all.map((s) => s.ms))),
    first_visit_ms: round(median(all.filter((s) => s.first).map((s) => s.ms))),
    repeat_visit_ms: round(median(all.filter((s) => !s.first).map((s) => s.ms))),
    worst_step_ms: round(Math.max(...all.map((s) => s.ms))),
    traced_step_ms: round(median(traced.map((s) => s.ms))),
    work_per_step_ms: medianWork(traced),
    work_per_first_visit_ms: medianWork(traced.filter((s) => s.first)),
    traced_steps: traced.map((s) => ({ first: s.first, ms: round(s.ms), ...Object.fromEntries(kinds.map((k) => [k, round(s.work?.[k])])) })),
  };
}
const floor = round(median(floorRuns));

const goals = {};
const goal = (name, figure, limit) => (goals[name] = { figure: round(figure), limit, pass: figure <= limit });
if (at[20] && at[2000]) {
  goal('zoom_step_2000_vs_20_within_1_5x', at[2000].zoom_step_ms / at[20].zoom_step_ms, 1.5);
  goal('worst_zoom_step_2000_vs_median_20_within_3x', at[2000].worst_step_ms / at[20].zoom_step_ms, 3);
}
if (at[20]) goal('zoom_step_20_vs_bare_canvas_within_1_3x', at[20].zoom_step_ms / floor, 1.3);
console.log(JSON.stringify({ benchmark: 'zoom-program', runs_per_size: reps, lanes_in_sight: { width, height }, floor_step_ms: floor, sizes: at, goals }, null, 2));
for (const [name, g] of Object.entries(goals)) console.log(`${g.pass ? 'pass' : 'FAIL'}  ${name}: ${g.figure} (limit ${g.limit})`);
