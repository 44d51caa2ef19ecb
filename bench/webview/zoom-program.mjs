// The zoom step in the real program as a designer's Ctrl+wheel meets it, and where its time
// goes. A designer signed in at 1920x1080 opens a pattern of 20 or 2,000 samples on 20 tracks,
// of many signals of the library (realisticPatternFile), rests the pointer on the lanes a
// quarter of their width in and rolls the wheel with Ctrl held: four notches out (each a first
// visit of its zoom level), then four in, four out and four in, a notch every QS_BENCH_NOTCH_MS
// (150 ms) or once the last has shown, whichever is later, so that a notch meets what the last
// left to do (the elements made in slices). The notches are real X input (xdotool), and each
// step is timed from the input to the second animation frame after its wheel event reaches
// the page (the first frame then shows it), on one clock, the system's; the page's marks split
// it. The steps begin once the page has painted nothing for a while after the open (settle in
// inspector.mjs). The program is driven through its web view's remote inspector (inside this
// run's private network), as traced-app.mjs says. One more run of each size records the web
// view's own Timeline and sums, per step, its style recalculations, layouts, paints and script.
// The floor is a bare page in a bare web view of the same toolkit that repaints one canvas of
// the lanes' size in sight, timed from its script's action, which is set beside the steps'
// time from their wheel event's arrival in the page; a step that repaints only the lanes' grid
// canvas in the program is timed beside it.
// QS_BENCH_ZOOM_PATTERN=one-signal opens 2,000 copies of one signal instead (patternFile), and
// QS_BENCH_ZOOM_INPUT=button presses the toolbar's Unzoom and Zoom from a script instead of the
// wheel, timed from the press: what this benchmark measured before, kept for comparison.
// Signing in needs the local sign-in service: bench-zoom-program in the build's bench folder
// runs this as the end-to-end tests run.
import { execFile } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';
import { median, reps, round, view } from './lib.mjs';
import { breakdown, paintLefts, settle } from './inspector.mjs';
import { LANES_POINT } from './page-steps.mjs';
import { patternFile, realisticPatternFile, TRACKS } from './pattern-file.mjs';
import { signedInEditor } from './signed-in-editor.mjs';

const { programWindow } = await import(path.join(import.meta.dirname, '../../tests/e2e/lib/xinput.js'));
const xdotool = promisify(execFile).bind(null, 'xdotool');

if (!process.env.QS_AUTH_EMULATOR) {
  console.log(JSON.stringify({ benchmark: 'zoom-program', skipped: 'signing in needs the local sign-in service (QS_AUTH_EMULATOR)' }));
  process.exit(0);
}

const sizes = (process.env.QS_BENCH_SIZES ?? '20,2000').split(',').map(Number);
const oneSignal = process.env.QS_BENCH_ZOOM_PATTERN === 'one-signal';
const byButton = process.env.QS_BENCH_ZOOM_INPUT === 'button';
const NOTCH_MS = Number(process.env.QS_BENCH_NOTCH_MS ?? 150);
const FIRST = Array(4).fill('zoom-out');
const REPEAT = [...Array(4).fill('zoom-in'), ...Array(4).fill('zoom-out'), ...Array(4).fill('zoom-in')];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// Milliseconds on the system's clock, as the page's own `performance.timeOrigin + performance.now()` gives them.
const now = () => performance.timeOrigin + performance.now();

// One action in the page and two animation frames; gives the milliseconds, whole and in parts:
// the page's script that answers the action (the stores and the components, run in the
// microtasks it queues), the wait for the next frame, the frame's callbacks (the canvases'
// painting and the elements made in slices) and the rest until the second frame (the web
// view's style, layout and painting). The rest is split where a timer queued in the frame's
// last callback fires: the frame's own rendering (frame_render: style, layout and painting the
// changed area) and the wait after it for the second frame (to_next_frame: the window taking
// the painted area, or the frame clock). Marks its start and end on the web view's Timeline.
const timedStep = (action) => `async (arg, mark) => {
  await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  console.timeStamp(mark + ':begin');
  const t0 = performance.now();
  let frameStart = 0;
  requestAnimationFrame(() => (frameStart = performance.now()));
  ${action}
  await new Promise((r) => queueMicrotask(() => queueMicrotask(() => queueMicrotask(r))));
  const t1 = performance.now();
  let rendered = 0;
  await new Promise((r) => requestAnimationFrame(() => {
    setTimeout(() => (rendered = performance.now()), 0);
    r();
  }));
  const t2 = performance.now();
  await new Promise((r) => requestAnimationFrame(r));
  const t3 = performance.now();
  console.timeStamp(mark + ':end');
  const split = rendered > 0 ? rendered : t3;
  return { ms: t3 - t0, script: t1 - t0, to_frame: frameStart - t1, frame_callbacks: t2 - frameStart, render: t3 - t2,
    frame_render: split - t2, to_next_frame: t3 - split };
}`;

// A zoom step by the toolbar: one press of the button `arg` from a script.
const STEP = timedStep(`document.querySelector('[data-testid="' + arg + '"]').click();`);

// Watches the wheel events with Ctrl on the page: for each, in window.__zoomSteps, the times
// (system clock, ms) it reached the page (before any of the program's listeners: `arrived`),
// the program's listeners and the work they queued had run (`answered`, a listener on the
// window after the lanes' own, once three microtasks more have run), the next animation frame
// began (`frame`), its callbacks had run, the canvases' painting among them (`callbacks`), a
// timer queued then fired (`rendered`: the web view's style, layout and painting of the
// frame) and the frame after began (`shown`). Marks stepN:begin and stepN:end on the web
// view's Timeline. Waiting for a step: WAIT.
const PROBE = `async () => {
  if (window.__zoomSteps) return true;
  const steps = (window.__zoomSteps = []);
  const waiters = (window.__zoomWaiters = new Map());
  const at = () => performance.timeOrigin + performance.now();
  let current;
  window.addEventListener('wheel', (e) => {
    if (!e.ctrlKey) return;
    const k = steps.length;
    const s = (current = { arrived: at() });
    steps.push(s);
    console.timeStamp('step' + k + ':begin');
    requestAnimationFrame(() => (s.frame = at()));
  }, { capture: true });
  window.addEventListener('wheel', (e) => {
    if (!e.ctrlKey || !current) return;
    const s = current;
    const k = steps.length - 1;
    queueMicrotask(() => queueMicrotask(() => queueMicrotask(() => {
      s.answered = at();
      requestAnimationFrame(() => {
        s.callbacks = at();
        setTimeout(() => (s.rendered = at()), 0);
        requestAnimationFrame(() => {
          s.shown = at();
          console.timeStamp('step' + k + ':end');
          waiters.get(k)?.(s);
        });
      });
    })));
  });
  return true;
}`;

// The times of the step `k` once it has shown (null after 3 s without).
const WAIT = `async (k) => {
  const s = window.__zoomSteps[k];
  if (s?.shown) return s;
  return await new Promise((r) => {
    window.__zoomWaiters.set(k, r);
    setTimeout(() => r(null), 3000);
  });
}`;


/**
 * One notch of the wheel with Ctrl held, zooming out or in, at the point the pointer rests
 * on; gives the step's milliseconds from the input, whole and in parts, once it has shown.
 */
async function notch(page, k, button) {
  const waiting = page.run(WAIT, k);
  const sent = now();
  await xdotool(['click', button === 'zoom-in' ? '4' : '5']);
  const s = await waiting;
  if (!s) throw new Error(`zoom step ${k} (${button}) did not show within 3 s`);
  const rendered = s.rendered ?? s.shown;
  return { ms: s.shown - sent, sent, shown: s.shown, to_page: s.arrived - sent, script: s.answered - s.arrived, to_frame: s.frame - s.answered,
    frame_callbacks: s.callbacks - s.frame, render: s.shown - s.callbacks, frame_render: rendered - s.callbacks, to_next_frame: s.shown - rendered };
}

// The floor inside the program: the lanes' grid canvas drawn again onto itself, the same
// pixels, and nothing else changed. What the program's web view takes to show a repainted canvas
// of the lanes' size among the editor's parts bounds a zoom step from below.
const CANVAS_STEP = timedStep(`{
  const c = document.querySelector('[data-testid="grid-canvas"]');
  const ctx = c.getContext('2d');
  ctx.save();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.globalCompositeOperation = 'copy';
  ctx.drawImage(c, 0, 0);
  ctx.restore();
}`);

// The lanes' size in sight and the middle of the track headers' width on the page, in CSS
// pixels: a repaint that starts left of it covers the headers.
const SIGHT = `async () => {
  const lanes = document.querySelector('[data-testid="lanes"]').getBoundingClientRect();
  const body = document.querySelector('[data-testid="timeline-body"]').getBoundingClientRect();
  const header = document.querySelector('[data-testid="track-header"]').getBoundingClientRect();
  return [Math.round(lanes.width), Math.round(Math.min(lanes.bottom, body.bottom) - Math.max(lanes.top, body.top)),
    Math.round(header.left + header.width / 2)];
}`;

// Marks the end of the last step's work: the elements it makes in slices have come by then.
const AFTER = `async () => {
  for (let i = 0; i < 20; i++) await new Promise((r) => requestAnimationFrame(r));
  await new Promise((r) => setTimeout(r, 50));
  console.timeStamp('after');
}`;


async function run(n, traced) {
  const what = `zoom-program: ${n} samples${traced ? ', traced' : ''}`;
  console.error(`${what}: starting`);
  const page = await signedInEditor();
  try {
    await page.open(oneSignal ? patternFile(n) : realisticPatternFile(n), TRACKS);
    if (!byButton) {
      await page.run(PROBE);
      const [x, y] = await page.run(LANES_POINT);
      const { left, top } = programWindow();
      await xdotool(['mousemove', String(left + x), String(top + y)]);
      // The pointer's arrival may repaint what it is over (a block's hover).
      await settle(page.inspector);
    }
    if (traced) {
      // QS_BENCH_STACK_DEPTH=N gives the records of invalidations their script's stack.
      await page.inspector.call('Timeline.start', { maxCallStackDepth: Number(process.env.QS_BENCH_STACK_DEPTH ?? 0) });
    }
    const steps = [];
    // Ctrl is held down through the roll, as a designer's hand holds it.
    if (!byButton) await xdotool(['keydown', 'ctrl']);
    for (const [i, button] of [...FIRST, ...REPEAT].entries()) {
      if (byButton) {
        steps.push({ first: i < FIRST.length, ...(await page.run(STEP, button, `step${i}`)) });
        continue;
      }
      const step = await notch(page, i, button);
      steps.push({ first: i < FIRST.length, ...step });
      await sleep(Math.max(0, step.sent + NOTCH_MS - now()));
    }
    if (!byButton) await xdotool(['keyup', 'ctrl']);
    if (traced) await page.run(AFTER);
    const canvasSteps = [];
    if (!traced) for (let i = 0; i < FIRST.length + REPEAT.length; i++) canvasSteps.push(await page.run(CANVAS_STEP, '', `canvas${i}`));
    const sight = await page.run(SIGHT);
    console.error(`${what}: ${steps.map((x) => Math.round(x.ms)).join(' ')} ms`);
    if (traced) {
      await page.inspector.call('Timeline.stop');
      // Records of the last frames may still be on their way.
      await new Promise((r) => setTimeout(r, 500));
      // QS_BENCH_RECORDS=PREFIX keeps the records of each size as PREFIX-N.json.
      if (process.env.QS_BENCH_RECORDS) writeFileSync(`${process.env.QS_BENCH_RECORDS}-${n}.json`, JSON.stringify(page.inspector.records));
      steps.forEach((s, i) => (s.work = breakdown(page.inspector.records, `step${i}:begin`, `step${i}:end`)));
      // A step's paints, up to the next step, with the frames that make its elements in slices:
      // whether any covered the track headers, which no zoom changes.
      steps.forEach((s, i) => {
        const lefts = paintLefts(page.inspector.records, `step${i}:begin`, i + 1 < steps.length ? `step${i + 1}:begin` : 'after');
        s.repaints_headers = lefts === undefined ? undefined : lefts.some((x) => x < sight[2]);
      });
    }
    return { steps, canvasSteps, sight };
  } finally {
    await page.stop();
  }
}

// QS_BENCH_BEFORE=PROGRAM: the same steps on another build of the program (the one before a
// change), its runs between this build's, so that both meet the machine's same moments.
const program = process.env.QS_BINARY;
const before = process.env.QS_BENCH_BEFORE;
const runs = {};
const beforeRuns = {};
const traces = {};
for (let r = 0; r < reps; r++) {
  for (const n of sizes) {
    if (before) {
      process.env.QS_BINARY = before;
      (beforeRuns[n] ??= []).push(await run(n, false));
      process.env.QS_BINARY = program;
    }
    (runs[n] ??= []).push(await run(n, false));
  }
}
for (const n of sizes) traces[n] = await run(n, true);

// The floor: the same steps' count on a bare page with a canvas of the lanes' size in sight.
const [width, height] = traces[sizes[0]].sight;
const floorRuns = [];
for (let r = 0; r < Math.max(1, reps); r++) {
  const out = await view(import.meta.dirname, `floor-canvas.html?w=${width}&h=${height}&steps=${FIRST.length + REPEAT.length}`,
    { WEBKIT_DISABLE_COMPOSITING_MODE: '1', BENCH_ACCELERATION: 'never' });
  floorRuns.push(...out.page.step_ms);
}

const PARTS = [...(byButton ? [] : ['to_page']), 'script', 'to_frame', 'frame_callbacks', 'render', 'frame_render', 'to_next_frame'];
// The page's clock moves in whole milliseconds in this web view: a part's median is a whole
// number, its mean over the steps tells the fractions.
const mean = (xs) => (xs.length ? xs.reduce((a, b) => a + b, 0) / xs.length : undefined);
const meanParts = (steps) => Object.fromEntries(PARTS.map((k) => [k, round(mean(steps.map((s) => s[k])), 1)]));
const kinds = ['style', 'layout', 'paint', 'script', 'style_count', 'layout_count', 'layout_root_px', 'paint_px'];
const medianWork = (steps) => Object.fromEntries(kinds.map((k) => [k, round(median(steps.map((s) => s.work?.[k])))]));
const at = {};
for (const n of sizes) {
  const all = (runs[n] ?? []).flatMap((x) => x.steps);
  const traced = traces[n].steps;
  at[n] = {
    zoom_step_ms: round(median(all.map((s) => s.ms))),
    // From the wheel event's arrival in the page, as the floor is timed from its script's action.
    in_page_step_ms: round(median(all.map((s) => s.ms - (s.to_page ?? 0)))),
    first_visit_ms: round(median(all.filter((s) => s.first).map((s) => s.ms))),
    repeat_visit_ms: round(median(all.filter((s) => !s.first).map((s) => s.ms))),
    worst_step_ms: round(Math.max(...all.map((s) => s.ms))),
    // Where the untraced steps' time goes, as the page sees it (medians of each part).
    parts_per_step_ms: Object.fromEntries(PARTS.map((k) => [k, round(median(all.map((s) => s[k])))])),
    mean_parts_per_step_ms: meanParts(all),
    parts_of_worst_step_ms: Object.fromEntries(PARTS.map((k) => [k, round(all.reduce((a, b) => (b.ms > a.ms ? b : a))[k])])),
    traced_step_ms: round(median(traced.map((s) => s.ms))),
    // This web view's Timeline may give every record a time of 0: then only the counts and areas tell.
    // Traced steps whose repaint reached the track headers (a zoom changes nothing there).
    steps_repainting_headers: traced.filter((s) => s.repaints_headers).length,
    records_carry_times: traced.some((s) => s.work && s.work.style + s.work.layout + s.work.paint + s.work.script > 0),
    work_per_step_ms: medianWork(traced),
    work_per_first_visit_ms: medianWork(traced.filter((s) => s.first)),
    traced_steps: traced.map((s) => ({ first: s.first, ms: round(s.ms), repaints_headers: s.repaints_headers, ...Object.fromEntries(kinds.map((k) => [k, round(s.work?.[k])])) })),
  };
}
const floor = round(median(floorRuns));
const tracedSteps = sizes.reduce((n, k) => n + traces[k].steps.length, 0);
const headerRepaints = sizes.reduce((n, k) => n + at[k].steps_repainting_headers, 0);
const canvasSteps = (runs[20] ?? []).flatMap((x) => x.canvasSteps);
const canvasInProgram = round(median(canvasSteps.map((s) => s.ms)));
const canvasParts = meanParts(canvasSteps);

const goals = {};
const goal = (name, figure, limit) => (goals[name] = { figure: round(figure), limit, pass: figure <= limit });
if (at[20] && at[2000]) {
  goal('zoom_step_2000_vs_20_within_1_5x', at[2000].zoom_step_ms / at[20].zoom_step_ms, 1.5);
  goal('worst_zoom_step_2000_vs_median_20_within_3x', at[2000].worst_step_ms / at[20].zoom_step_ms, 3);
}
if (at[20]) {
  goal('zoom_step_20_vs_bare_canvas_within_1_3x', at[20].in_page_step_ms / floor, 1.3);
  const p = at[20].parts_per_step_ms;
  const m = at[20].mean_parts_per_step_ms;
  const over = (k) => round(m[k] - (canvasParts[k] ?? 0), 1);
  goals.zoom_step_20_vs_bare_canvas_within_1_3x.note =
    `the step's ${at[20].in_page_step_ms} ms in the page are script ${p.script}, wait ${p.to_frame}, frame callbacks ${p.frame_callbacks}, render ${p.render} (medians); ` +
    `a step that only repaints the lanes' grid canvas in the program takes ${canvasInProgram} ms against the bare page's ${floor} ms; ` +
    `over that step the zoom step spends (means) script ${over('script')}, wait ${over('to_frame')}, frame callbacks ${over('frame_callbacks')} ` +
    `and ${over('frame_render')} more of the frame's own rendering (its style, layout and the ruler's strip besides the lanes), ` +
    `so what bounds it is the editor's own work: its script and the web view repainting the ruler and the lanes' canvases and elements`;
}
goal('zoom_steps_repainting_track_headers', headerRepaints, 0);
goals.zoom_steps_repainting_track_headers.note = `${headerRepaints} of ${tracedSteps} traced steps repainted the track headers: `
  + sizes.map((k) => `${at[k].steps_repainting_headers} at ${k} samples`).join(', ');
// A missed goal's note names its figures and where the steps' time went, as the page saw it.
const parts = (p) => PARTS.map((k) => `${k} ${p[k]}`).join(', ');
if (at[20] && at[2000]) {
  const [small, large] = [at[20], at[2000]];
  goals.zoom_step_2000_vs_20_within_1_5x.note = `median step ${large.zoom_step_ms} ms at 2,000 samples against ${small.zoom_step_ms} ms at 20; `
    + `median parts at 2,000: ${parts(large.parts_per_step_ms)}; at 20: ${parts(small.parts_per_step_ms)} (ms)`;
  goals.worst_zoom_step_2000_vs_median_20_within_3x.note = `worst step ${large.worst_step_ms} ms at 2,000 samples against a median of `
    + `${small.zoom_step_ms} ms at 20; its parts: ${parts(large.parts_of_worst_step_ms)} (ms)`;
}
console.log(JSON.stringify({ benchmark: 'zoom-program', pattern: oneSignal ? 'one signal' : 'many signals', input: byButton ? 'toolbar press from a script' : 'Ctrl+wheel (X input)',
  notch_ms: byButton ? undefined : NOTCH_MS, runs_per_size: reps, lanes_in_sight: { width, height }, floor_step_ms: floor,
  canvas_step_in_program_ms: canvasInProgram, canvas_step_mean_parts_ms: canvasParts, sizes: at, goals }, null, 2));
for (const [name, g] of Object.entries(goals)) {
  console.log(`${g.pass ? 'pass' : 'FAIL'}  ${name}: ${g.figure} (limit ${g.limit})`);
  if (!g.pass && g.note) console.log(`      ${g.note}`);
}
// The sizes side by side: the median and the worst step of each, and of the build before when asked.
const line = (label, byN) => console.log(`${label}: ` + sizes.map((k) => {
  const all = (byN[k] ?? []).flatMap((x) => x.steps.map((s) => s.ms));
  return `${k} samples: median ${round(median(all))} ms, worst ${round(Math.max(...all))} ms`;
}).join('  |  ') + (byN[20] && byN[2000] ? `  |  2,000 against 20: ${round(median(byN[2000].flatMap((x) => x.steps.map((s) => s.ms))) / median(byN[20].flatMap((x) => x.steps.map((s) => s.ms))))}x` : ''));
if (before) line(`before (${before})`, beforeRuns);
line(before ? `this build (${program})` : 'zoom steps', runs);
