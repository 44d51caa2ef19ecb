// The zoom step as a designer meets it: Ctrl and the mouse wheel for real (XTest on the virtual
// display, the pointer over the middle of the lanes), in the real program at 1920x1080 with no
// inspector attached, on a pattern of 20 or 2,000 samples on 20 tracks. Two patterns: the one
// bench-zoom-program opens (one signal for every sample, its waveform drawn once for all), and a
// realistic one of many signals (each sample a signal of the library in turn, placed after the
// one before it by a quarter of its length: about four sound at once). Each step is timed in
// the page from the wheel event (its time as the window system gave it) to the second
// animation frame after the page handled it; beside it, in the same run, the same steps by the
// toolbar's Zoom and Unzoom pressed from a script, as bench-zoom-program takes them. The steps
// are those of bench-zoom-program: four Unzoom (first visits), then Zoom, Unzoom and Zoom four
// times each. Medians of QS_BENCH_REPS (3) runs.
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { median, reps, round } from './lib.mjs';
import { patternFile as oneSignalPattern, TRACKS } from './pattern-file.mjs';
import { runFolder } from '../../tests/e2e/lib/temp.js';

if (!process.env.QS_AUTH_EMULATOR) {
  console.log(JSON.stringify({ benchmark: 'zoom-wheel', skipped: 'signing in needs the local sign-in service (QS_AUTH_EMULATOR)' }));
  process.exit(0);
}
const e2e = (file) => import(path.join(import.meta.dirname, '../../tests/e2e/lib', file));
const { openEditor, until } = await e2e('editor.js');
const { sleep } = await e2e('app.js');

const sizes = (process.env.QS_BENCH_SIZES ?? '20,2000').split(',').map(Number);
const STEPS = [...Array(4).fill('out'), ...Array(4).fill('in'), ...Array(4).fill('out'), ...Array(4).fill('in')];

// n samples of many signals on 20 tracks: the library's signals in turn, each placed a quarter
// of the one before it's length after it.
function manySignalsPattern(n, signals) {
  const tracks = Array.from({ length: TRACKS }, (_, t) => ({ name: `track ${t}`, volume: 100, samples: [] }));
  let at = 0;
  for (let i = 0; i < n; i++) {
    const { signalIndex, duration } = signals[(i * 37) % signals.length];
    tracks[i % TRACKS].samples.push({
      timestamp: Math.round(at * 1000) / 1000, signalIndex, maxDuration: duration, speed: 1.0, repeatCount: 1, preDelay: 0, postDelay: 0,
      repeatSpat: false, spatKeyframes: [{ timestamp: 0, weights: Array(20).fill(100) }],
      volumeKeyframes: [{ timestamp: 0, volume: 100 }, { timestamp: duration * 0.8, volume: 50 }], startCrop: 0, stopCrop: 0,
    });
    at += duration / 4;
  }
  const file = path.join(runFolder('qs-bench-'), `zoom-many-${n}.opn`);
  const gui = { tracks: tracks.map((_, id) => ({ solo: false, muted: false, lock: false, id, color: 'bg-[#65fe6f]' })) };
  writeFileSync(file, JSON.stringify({ tracks, description: '', author: '', duration: 0, gui }));
  return file;
}

// Waits for the next wheel event over the page; notes the milliseconds from it to the second
// animation frame after its handling, and its parts: from the event to the page's first
// listener (the event waiting in the web view), the listeners (the zoom's script), from them to
// the first animation frame and from that frame to the second (its style, layout and painting).
const WHEEL_PROBE = `
  window.__step = undefined;
  const m = {};
  addEventListener('wheel', (e) => {
    m.from = e.timeStamp;
    m.listening = performance.now();
  }, { capture: true, once: true });
  addEventListener('wheel', () => {
    m.handled = performance.now();
    requestAnimationFrame(() => {
      m.frame = performance.now();
      requestAnimationFrame(() => {
        const end = performance.now();
        window.__step = { ms: end - m.from, waiting: m.listening - m.from, script: m.handled - m.listening,
          to_frame: m.frame - m.handled, frame: end - m.frame };
      });
    });
  }, { once: true });`;

// A press of the toolbar's button from a script, timed as bench-zoom-program times it.
const BUTTON_STEP = `
  const done = arguments[arguments.length - 1];
  requestAnimationFrame(() => setTimeout(() => {
    const t0 = performance.now();
    document.querySelector('[data-testid="' + arguments[0] + '"]').click();
    requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - t0)));
  }, 0));`;

const QUIET = `
  const done = arguments[arguments.length - 1];
  let i = 0;
  const next = () => (++i >= 30 ? setTimeout(done, 50) : requestAnimationFrame(next));
  requestAnimationFrame(next);`;

async function run(n, kind, signals) {
  const ed = await openEditor({ size: [1920, 1080] });
  try {
    const { driver } = ed;
    const list = signals ?? (await ed.app.invoke('plugin:library|get_categories')).ok.flatMap((c) => c.effects.map((e) => ({ signalIndex: e.signalIndex, duration: e.duration })));
    ed.app.answer(`open:${kind === 'one signal' ? oneSignalPattern(n) : manySignalsPattern(n, list)}`);
    await ed.menu('file', 'Open File');
    await until(async () => (await driver.findElements({ css: '[data-testid="track-header"]' })).length >= TRACKS, `the pattern of ${n} samples opens`, 120000);
    await sleep(3000);
    const window = execFileSync('xdotool', ['search', '--name', '^Studio.*'], { encoding: 'utf8' }).trim().split('\n')[0];
    execFileSync('xdotool', ['windowactivate', '--sync', window], { stdio: 'ignore', timeout: 5000 });
    const geometry = execFileSync('xdotool', ['getwindowgeometry', '--shell', window], { encoding: 'utf8' });
    const [wx, wy] = ['X', 'Y'].map((k) => Number(new RegExp(`${k}=(\\d+)`).exec(geometry)[1]));
    // QS_BENCH_POINTER=ruler: the pointer over the ruler instead of the lanes' blocks.
    const over = process.env.QS_BENCH_POINTER === 'ruler' ? 'timeline-ruler' : 'lanes';
    const lanes = await driver.executeScript(`const r = document.querySelector('[data-testid="${over}"]').getBoundingClientRect();
      return [r.left + r.width / 2, r.top + Math.min(r.height, 300) / 2];`);
    execFileSync('xdotool', ['mousemove', String(Math.round(wx + lanes[0])), String(Math.round(wy + lanes[1]))]);
    await driver.executeAsyncScript(QUIET);
    const wheel = [];
    for (const step of STEPS) {
      await driver.executeScript(WHEEL_PROBE);
      await driver.executeAsyncScript(QUIET);
      execFileSync('xdotool', ['keydown', 'ctrl', 'click', step === 'in' ? '4' : '5', 'keyup', 'ctrl']);
      wheel.push(await until(() => driver.executeScript('return window.__step'), 'the wheel step shows', 20000));
    }
    await driver.executeAsyncScript(QUIET);
    // Back to the first zoom (the wheel steps end there), then the toolbar's steps.
    const button = [];
    for (const step of STEPS) {
      await driver.executeAsyncScript(QUIET);
      button.push(await driver.executeAsyncScript(BUTTON_STEP, step === 'in' ? 'zoom-in' : 'zoom-out'));
    }
    return { list, wheel, button };
  } finally {
    await ed.stop();
  }
}

const results = {};
let signals;
for (let r = 0; r < reps; r++) {
  for (const kind of ['one signal', 'many signals']) {
    for (const n of sizes) {
      const { list, wheel, button } = await run(n, kind, signals);
      signals = list;
      const entry = (results[kind] ??= {})[n] ??= { wheel: [], button: [], wheel_worst: [], parts: [] };
      entry.parts.push(Object.fromEntries(Object.keys(wheel[0]).filter((k) => k !== 'ms').map((k) => [k, median(wheel.map((w) => w[k]))])));
      entry.wheel.push(median(wheel.map((w) => w.ms)));
      entry.button.push(median(button));
      entry.wheel_worst.push(Math.max(...wheel.map((w) => w.ms)));
      console.error(`zoom-wheel: ${kind}, ${n} samples: wheel ${wheel.map((w) => Math.round(w.ms)).join(' ')}; button ${button.map(Math.round).join(' ')}`);
    }
  }
}
const at = Object.fromEntries(Object.entries(results).map(([kind, bySize]) => [kind, Object.fromEntries(Object.entries(bySize).map(([n, e]) => [n, {
  wheel_step_ms: round(median(e.wheel)), button_step_ms: round(median(e.button)), wheel_worst_ms: round(median(e.wheel_worst)),
  wheel_step_parts_ms: Object.fromEntries(Object.keys(e.parts[0]).map((k) => [k, round(median(e.parts.map((p) => p[k])))])),
}]))]));
const goals = {};
for (const kind of Object.keys(at)) {
  if (!at[kind][2000] || !at[kind][20]) continue;
  for (const input of ['wheel', 'button']) {
    const ratio = round(at[kind][2000][`${input}_step_ms`] / at[kind][20][`${input}_step_ms`]);
    goals[`${input}_step_2000_vs_20_${kind.replace(' ', '_')}_within_1_5x`] = { figure: ratio, limit: 1.5, pass: ratio <= 1.5 };
  }
}
console.log(JSON.stringify({ benchmark: 'zoom-wheel', runs: reps, patterns: at, goals }, null, 2));
for (const [name, g] of Object.entries(goals)) console.log(`${g.pass ? 'pass' : 'FAIL'}  ${name}: ${g.figure} (limit ${g.limit})`);
