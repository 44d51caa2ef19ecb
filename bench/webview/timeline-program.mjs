// The timeline's steps in the real program: a designer signed in at 1920x1080 opens a pattern
// of 20, 200, 2,000 or 10,000 samples on 20 tracks, then presses Unzoom and Zoom on the
// toolbar, pans with Shift and the wheel and scrolls the rows, at the first zoom and with the
// whole pattern in view. Each step is timed in the page from the press (or the wheel step, or
// the scroll) to the second animation frame after it, as a designer would see it drawn.
// Signing in needs the local sign-in service, so this runs as the end-to-end tests run
// (bench-timeline-program in the build's bench folder starts it so).
import path from 'node:path';
import { median, reps, round } from './lib.mjs';
import { patternFile, TRACKS } from './pattern-file.mjs';

if (!process.env.QS_AUTH_EMULATOR) {
  console.log(JSON.stringify({ benchmark: 'timeline-program', skipped: 'signing in needs the local sign-in service (QS_AUTH_EMULATOR)' }));
  process.exit(0);
}
const { openEditor, until } = await import(path.join(import.meta.dirname, '../../tests/e2e/lib/editor.js'));

const sizes = (process.env.QS_BENCH_SIZES ?? '20,200,2000,10000').split(',').map(Number);
const frame = 1000 / 60;

// One step run in the page: `action` then two animation frames; gives the milliseconds.
const STEP = `
  const [kind, arg] = arguments;
  const done = arguments[arguments.length - 1];
  const lanes = document.querySelector('[data-testid="lanes"]');
  const body = document.querySelector('[data-testid="timeline-body"]');
  const act = {
    button: () => document.querySelector('[data-testid="' + arg + '"]').click(),
    pan: () => {
      const box = lanes.getBoundingClientRect();
      lanes.dispatchEvent(new WheelEvent('wheel', { bubbles: true, cancelable: true, shiftKey: true, deltaY: arg, clientX: box.left + box.width / 2, clientY: box.top + 40 }));
    },
    scroll: () => (body.scrollTop = arg),
  }[kind];
  requestAnimationFrame(() => setTimeout(() => {
    const t0 = performance.now();
    act();
    requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - t0)));
  }, 0));`;

async function steps(ed, list) {
  const times = [];
  for (const [kind, arg] of list) times.push(await ed.driver.executeAsyncScript(STEP, kind, arg));
  return round(median(times));
}

async function run(n) {
  const ed = await openEditor({ size: [1920, 1080] });
  try {
    const file = patternFile(n);
    ed.app.answer(`open:${file}`);
    const t0 = Date.now();
    await ed.menu('file', 'Open File');
    await until(async () => (await ed.headers()).length >= TRACKS, `the pattern of ${n} samples opens`, 120000);
    const opened = Date.now() - t0;
    const zoom = [...Array(4).fill(['button', 'zoom-out']), ...Array(4).fill(['button', 'zoom-in'])];
    const pan = [...Array(4).fill(['pan', -100]), ...Array(4).fill(['pan', 100])];
    const scroll = Array.from({ length: 8 }, (_, i) => ['scroll', i % 2 ? 0 : 300]);
    const atFirst = { zoom_step: await steps(ed, zoom), pan_step: await steps(ed, pan), scroll_step: await steps(ed, scroll) };
    // Zoomed out until the whole pattern shows.
    await ed.driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const out = document.querySelector('[data-testid="zoom-out"]');
      // One unit of the ruler is 200 px; at the first zoom it is 1 s, and each Unzoom doubles it.
      const width = document.querySelector('[data-testid="timeline-ruler"]').getBoundingClientRect().width;
      const last = Math.floor((arguments[0] - 1) / 20) * 0.75 + 0.5;
      let i = 0;
      const more = () => {
        if (2 ** i * width / 200 >= last || i >= 6) return done();
        i += 1;
        out.click();
        requestAnimationFrame(() => requestAnimationFrame(more));
      };
      more();`, n);
    const allInView = {
      zoom_step_all_in_view: await steps(ed, zoom.map(([k], i) => [k, i % 2 ? 'zoom-out' : 'zoom-in'])),
      pan_step_all_in_view: await steps(ed, pan),
      scroll_step_all_in_view: await steps(ed, scroll),
    };
    return { open_ms: opened, ...atFirst, ...allInView };
  } finally {
    await ed.stop();
  }
}

const results = {};
for (let r = 0; r < reps; r++) for (const n of sizes) (results[n] ??= []).push(await run(n));
const at = Object.fromEntries(
  Object.entries(results).map(([n, runs]) => [n, Object.fromEntries(Object.keys(runs[0]).map((k) => [k, median(runs.map((x) => x[k]))]))]),
);
const goals = {};
for (const n of sizes) {
  for (const [name, ms] of Object.entries(at[n])) {
    if (name !== 'open_ms') goals[`${name}_${n}_within_one_frame_ms`] = { figure: ms, limit: round(frame), pass: ms <= frame };
  }
}
for (const n of [2000, 10000].filter((x) => at[x] && at[20])) {
  for (const name of Object.keys(at[n]).filter((k) => k !== 'open_ms')) {
    const ratio = round(at[n][name] / at[20][name]);
    goals[`${name}_${n}_vs_20_within_1_5x`] = { figure: ratio, limit: 1.5, pass: ratio <= 1.5 };
  }
}
console.log(JSON.stringify({ benchmark: 'timeline-program', runs_per_size: reps, sizes: at, goals }, null, 2));
for (const [name, g] of Object.entries(goals)) console.log(`${g.pass ? 'pass' : 'FAIL'}  ${name}: ${g.figure} (limit ${g.limit})`);
