// Where a sample's drag goes at QS_BENCH_SIZES samples (2,000): the signed-in editor holds the
// play-loop benchmark's pattern (bench/play-start/shared.mjs); the last track's first block is
// pressed on its label, moved in six steps to the lane of track 15 at its own time, released,
// and dragged back the next time, as bench-play-loop's move does, from scripts in the page.
// Prints the medians over QS_BENCH_REPS (8) drags of each step timed from a quiet page (page
// marks: the step's script, the animation frame callbacks after it and the rendering), then the
// same drags with the steps as close as the play-loop's X input puts them (15 ms apart): the
// release's end and the page free after it; and the functions with the most script profiler
// samples over those drags. Not one of make bench's: a tool for finding what a drag holds Space
// behind (bench-play-loop's move).
import path from 'node:path';
import { busiestFunctions, kindsAndAreas, walk } from './inspector.mjs';
import { timedStep } from './page-steps.mjs';
import { signedInEditor } from './signed-in-editor.mjs';
import { patternFile, TRACKS } from '../play-start/shared.mjs';
import { mkdtempSync, writeFileSync } from 'node:fs';
import os from 'node:os';

const e2e = (file) => import(path.join(import.meta.dirname, '../../tests/e2e/lib', file));
const { until } = await e2e('editor.js');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const n = Number(process.env.QS_BENCH_SIZES ?? 2000);
const reps = Number(process.env.QS_BENCH_REPS ?? 8);
const top = Number(process.env.QS_BENCH_TOP ?? 30);
const STEPS = 6;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const round = (x) => Math.round(x * 10) / 10;

// The drag's places in the page: the label's centre on lane `from`, and the pitch of the lanes.
const PLACES = `async (from, to) => {
  const lanes = document.querySelectorAll('[data-testid="track-lane"]');
  lanes[from].scrollIntoView({ block: 'nearest' });
  await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  const b = lanes[from].querySelector('[data-testid="sample-block"]');
  const label = b.querySelector('[data-testid="sample-label"]');
  const r = label.getBoundingClientRect();
  const pitch = lanes[from].getBoundingClientRect().top - lanes[from - 1].getBoundingClientRect().top;
  return [r.left + r.width / 2, r.top + r.height / 2, Math.round((to - from) * pitch)];
}`;
const press = (x, y) => `() => document.elementFromPoint(${x}, ${y}).dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0, clientX: ${x}, clientY: ${y} }))`;
const move = (x, y) => `() => document.elementFromPoint(${x}, ${y}).dispatchEvent(new MouseEvent('mousemove', { bubbles: true, clientX: ${x}, clientY: ${y} }))`;
const release = (x, y) => `() => document.elementFromPoint(${x}, ${y}).dispatchEvent(new MouseEvent('mouseup', { bubbles: true, button: 0, clientX: ${x}, clientY: ${y} }))`;

// The whole drag as the X input paces it, its steps 15 ms apart (from the page's timers); the
// release's end, and the page free (a timer run) after it, from the press.
const pacedDrag = (x, y, dy) => `async () => {
  await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  const at = (px, py) => document.elementFromPoint(px, py) ?? document.body;
  const fire = (type, py) => at(${x}, py).dispatchEvent(new MouseEvent(type, { bubbles: true, button: 0, clientX: ${x}, clientY: py }));
  const wait = (ms) => new Promise((r) => setTimeout(r, ms));
  // The frames of the drag, and those in which the overlap warning stood.
  let frames = 0;
  let warned = 0;
  let counting = true;
  const count = () => {
    frames += 1;
    if (document.querySelector('[data-testid="overlap-warning"]')) warned += 1;
    if (counting) requestAnimationFrame(count);
  };
  requestAnimationFrame(count);
  const t0 = performance.now();
  fire('mousedown', ${y});
  for (let i = 1; i <= ${STEPS}; i++) {
    await wait(15);
    fire('mousemove', ${y} + (${dy} * i) / ${STEPS});
  }
  await wait(30);
  const up = performance.now();
  fire('mouseup', ${y + dy});
  const done = performance.now();
  await new Promise((r) => setTimeout(r, 0));
  const free = performance.now();
  await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  counting = false;
  return { frames, frames_warned: warned, release_from_press: up - t0, release_script: done - up, free_after_release: free - up, frame_after_release: performance.now() - up };
}`;

const page = await signedInEditor();
try {
  const file = path.join(mkdtempSync(path.join(os.tmpdir(), 'qs-move-profile-')), `move-${n}.opn`);
  writeFileSync(file, patternFile(n));
  await page.open(file, TRACKS);
  console.error(`move-profile: ${n} samples open`);
  const { inspector } = page;
  const [LAST, MIDDLE] = [TRACKS - 1, TRACKS - 6];
  let drags = 0;
  const places = async () => {
    const [from, to] = drags++ % 2 === 0 ? [LAST, MIDDLE] : [MIDDLE, LAST];
    const [x, y, dy] = await page.run(PLACES, from, to);
    return { x: Math.round(x), y: Math.round(y), dy };
  };
  // A first drag selects the sample, which a press of a chosen one does not do again.
  {
    const { x, y, dy } = await places();
    console.error(`move-profile: first drag from ${x},${y} by ${dy}: ${JSON.stringify(await page.run(pacedDrag(x, y, dy)))}`);
    await sleep(1000);
  }
  // One drag under the web view's Timeline: the records by kind, the areas laid out (by root)
  // and painted (by clip).
  {
    const { x, y, dy } = await places();
    const from = inspector.records.length;
    await inspector.call('Timeline.enable').catch(() => {});
    await inspector.call('Timeline.start', { maxCallStackDepth: Number(process.env.QS_BENCH_STACK ?? 0) });
    await page.run(pacedDrag(x, y, dy));
    await sleep(300);
    await inspector.call('Timeline.stop');
    await sleep(300);
    const { kinds, areas } = kindsAndAreas(inspector.records.slice(from));
    if (process.env.QS_BENCH_STACK) {
      // Where the script invalidated layout and style (QS_BENCH_STACK frames deep).
      const where = {};
      for (const r of walk(inspector.records.slice(from))) {
        if (r.type !== 'InvalidateLayout' && r.type !== 'ScheduleStyleRecalculation') continue;
        const frames = (r.stackTrace?.callFrames ?? (Array.isArray(r.stackTrace) ? r.stackTrace : [])).map((f) => `${f.functionName || '?'}:${f.lineNumber}`).join(' < ');
        const key = `${r.type} ${frames}`;
        where[key] = (where[key] ?? 0) + 1;
      }
      console.table(Object.entries(where).sort((a, b) => b[1] - a[1]).slice(0, 25));
    }
    console.log('== one paced drag in the Timeline');
    console.table(kinds);
    console.table(Object.entries(areas).sort((a, b) => b[1] - a[1]).slice(0, 20));
    await sleep(700);
  }
  const stepped = { press: [], ...Object.fromEntries(Array.from({ length: STEPS }, (_, i) => [`move ${i + 1}`, []])), release: [] };
  for (let r = 0; r < reps; r++) {
    const { x, y, dy } = await places();
    stepped.press.push(await page.run(timedStep(press(x, y))));
    for (let i = 1; i <= STEPS; i++) stepped[`move ${i}`].push(await page.run(timedStep(move(x, Math.round(y + (dy * i) / STEPS)))));
    stepped.release.push(await page.run(timedStep(release(x, y + dy))));
    console.error(`move-profile: stepped drag ${r + 1}: ${JSON.stringify(Object.values(stepped).map((rows) => Math.round(rows.at(-1).all)))}`);
    await sleep(700);
  }
  const paced = [];
  for (const profiled of [false, true]) {
    if (profiled) await inspector.call('ScriptProfiler.startTracking', { includeSamples: true });
    for (let r = 0; r < (profiled ? Math.min(reps, 3) : reps); r++) {
      const { x, y, dy } = await places();
      const run = await page.run(pacedDrag(x, y, dy));
      if (!profiled) paced.push(run);
      await sleep(700);
    }
    if (!profiled) continue;
    const done = inspector.events.length;
    await inspector.call('ScriptProfiler.stopTracking');
    await until(async () => inspector.events.slice(done).some((e) => e.method === 'ScriptProfiler.trackingComplete'), 'the profile', 30000);
    const samples = inspector.events.slice(done).find((e) => e.method === 'ScriptProfiler.trackingComplete')?.params.samples?.stackTraces ?? [];
    console.log(JSON.stringify({ samples: samples.length, ...busiestFunctions(samples, top) }, null, 1));
  }
  const medians = (rows) => Object.fromEntries(Object.keys(rows[0]).map((k) => [k, round(median(rows.map((x) => x[k])))]));
  console.log(`medians of ${reps} drags at ${n} samples, ms (page marks), each step from a quiet page`);
  console.table(Object.fromEntries(Object.entries(stepped).map(([k, rows]) => [k, medians(rows)])));
  console.log(`the same drags paced as bench-play-loop's X input (steps 15 ms apart), from the release`);
  console.table({ paced: medians(paced) });
} finally {
  await page.stop();
}
