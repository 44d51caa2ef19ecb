// The playhead while playing, in the real program beside a bare page, in one run: a designer
// signed in at 1920x1080 with the simulated vest connected plays a pattern of 20, 2,000 or
// 10,000 samples on 20 tracks (spread over at least 20 s, at most five sounding at once) and
// watches the playhead. Over a window of WINDOW_S seconds while it plays:
// the positions the page was given (each tick of the back end's 15 ms clock that moved the
// playhead) and the animation frames that showed a new one, per second, the longest gap
// between two, and the CPU time of the program's web process (all its threads, and its main
// thread alone) per position. The floor is floor-playhead.html in the bare viewer: a line and
// a time text moved at the same rate on a page of the same size, counted and timed the same
// way. No inspector is attached to either (one made the program stutter), and the WebDriver
// session is idle during the window.
import { spawn } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { medianOf, reps, round, viewer } from './lib.mjs';
import { patternFile } from './playhead-pattern.mjs';

if (!process.env.QS_AUTH_EMULATOR) {
  console.log(JSON.stringify({ benchmark: 'playhead-program', skipped: 'signing in needs the local sign-in service (QS_AUTH_EMULATOR)' }));
  process.exit(0);
}
const e2e = (file) => import(path.join(import.meta.dirname, '../../tests/e2e/lib', file));
const { openEditor, until } = await e2e('editor.js');
const { sleep } = await e2e('app.js');

const sizes = (process.env.QS_BENCH_SIZES ?? '20,2000,10000').split(',').map(Number);
const WINDOW_S = Number(process.env.QS_BENCH_WINDOW_S ?? 6);
const CLOCK_PER_S = 1000 / 15;
const TRACKS = 20;

// --- processes and their CPU time ------------------------------------------------------------
const TICK_MS = 1000 / 100; // USER_HZ
const fields = (file) => readFileSync(file, 'utf8').split(') ')[1].split(' ');
const stat = (pid) => fields(`/proc/${pid}/stat`);
// The user and system time of a process (its stat counts all its threads) or of one thread.
const cpuMs = (file) => {
  try {
    const f = fields(file);
    return (Number(f[11]) + Number(f[12])) * TICK_MS;
  } catch {
    return 0;
  }
};
function processes() {
  const list = [];
  for (const e of readdirSync('/proc')) {
    if (!/^\d+$/.test(e)) continue;
    try {
      const f = stat(e);
      list.push({ pid: Number(e), ppid: Number(f[1]), comm: readFileSync(`/proc/${e}/comm`, 'utf8').trim(), cmd: readFileSync(`/proc/${e}/cmdline`, 'utf8').split('\0')[0] });
    } catch {
      // gone
    }
  }
  return list;
}
/** The web processes below `root`. */
function webProcesses(root) {
  const list = processes();
  const below = (p) => {
    for (let q = p, d = 0; q && d < 16; q = list.find((x) => x.pid === q.ppid), d++) if (q.pid === root) return true;
    return false;
  };
  return list.filter((p) => p.comm.startsWith('WebKitWebProces') && below(p)).map((p) => p.pid);
}
const programPid = (program) => processes().filter((p) => p.cmd === program).map((p) => p.pid).sort((a, b) => b - a)[0];

// The CPU of the web processes' threads by the threads' names (the main thread as "main"), to
// tell the page's own work from the collector's and the compilers'.
function byThread(pids) {
  const names = {};
  for (const p of pids) {
    let tasks = [];
    try {
      tasks = readdirSync(`/proc/${p}/task`);
    } catch {
      // gone
    }
    for (const t of tasks) {
      let name = 'gone';
      try {
        name = Number(t) === p ? 'main' : readFileSync(`/proc/${p}/task/${t}/comm`, 'utf8').trim();
      } catch {
        // gone
      }
      names[name] = (names[name] ?? 0) + cpuMs(`/proc/${p}/task/${t}/stat`);
    }
  }
  return names;
}
// The CPU of the web processes over the window, all their threads, their main threads alone and
// by thread names, with the window's wall-clock bounds.
async function cpuOver(pids) {
  const take = () => ({
    wall: Date.now(),
    all: pids.reduce((t, p) => t + cpuMs(`/proc/${p}/stat`), 0),
    main: pids.reduce((t, p) => t + cpuMs(`/proc/${p}/task/${p}/stat`), 0),
    threads: byThread(pids),
  });
  const a = take();
  await sleep(WINDOW_S * 1000);
  const b = take();
  const threads = Object.fromEntries(Object.entries(b.threads).map(([k, v]) => [k, v - (a.threads[k] ?? 0)]).filter(([, v]) => v > 0));
  return { from: a.wall, to: b.wall, all_ms: b.all - a.all, main_ms: b.main - a.main, threads };
}

// The figures of one window from the stamps of positions put on the page and of frames showing a new one.
function figures(cpu, ticks, frames) {
  const inside = (list) => list.filter((t) => t >= cpu.from && t <= cpu.to);
  const [t, f] = [inside(ticks), inside(frames)];
  const seconds = (cpu.to - cpu.from) / 1000;
  const gap = (list) => list.slice(1).reduce((g, x, i) => Math.max(g, x - list[i]), 0);
  return {
    positions_per_s: round(t.length / seconds, 1),
    frames_with_new_position_per_s: round(f.length / seconds, 1),
    longest_gap_between_positions_ms: round(gap(t), 1),
    longest_gap_between_frames_ms: round(gap(f), 1),
    web_cpu_ms_per_position: round(cpu.all_ms / Math.max(1, t.length), 2),
    web_main_thread_ms_per_position: round(cpu.main_ms / Math.max(1, t.length), 2),
    web_main_thread_busy_ms_per_s: round(cpu.main_ms / seconds),
    web_cpu_ms_per_position_by_thread: Object.fromEntries(Object.entries(cpu.threads).map(([k, v]) => [k, round(v / Math.max(1, t.length), 2)])),
  };
}

// --- the floor -------------------------------------------------------------------------------
async function floorRun() {
  const seconds = WINDOW_S + 6;
  const child = spawn(viewer, [import.meta.dirname, `floor-playhead.html?seconds=${seconds}`, '1920', '1040'], {
    env: { ...process.env, GSETTINGS_BACKEND: 'memory', WEBKIT_DISABLE_COMPOSITING_MODE: '1', BENCH_ACCELERATION: 'never' },
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  let text = '';
  child.stdout.on('data', (d) => (text += d));
  const ended = new Promise((r) => child.on('exit', r));
  const pids = await until(() => webProcesses(child.pid).length && webProcesses(child.pid), 'the floor page starts', 20000);
  await sleep(3000);
  const cpu = await cpuOver(pids);
  await ended;
  const { page } = JSON.parse(text.trim().split("\n").pop());
  return figures(cpu, page.ticks, page.frames);
}

// --- the program -----------------------------------------------------------------------------
// Counts in the page, as the floor does: each position given to the playhead and each frame
// that shows a new one.
const COUNT = `
  window.__ticks = [];
  window.__frames = [];
  const now = () => performance.timeOrigin + performance.now();
  const lanes = document.querySelector('[data-testid="lanes"]');
  new MutationObserver((list) => {
    for (const m of list) if (m.target.dataset?.testid === 'playhead') window.__ticks.push(now());
  }).observe(lanes, { subtree: true, attributes: true, attributeFilter: ['style', 'data-x'] });
  let last = '';
  const look = () => {
    const el = document.querySelector('[data-testid="playhead"]');
    // Its place: the canvas's data-x (its style in builds that moved an element).
    const place = el && (el.dataset.x ?? (el.style.transform || el.style.left));
    if (el && place !== last) {
      last = place;
      window.__frames.push(now());
    }
    requestAnimationFrame(look);
  };
  requestAnimationFrame(look);`;

async function programRun(n, program) {
  const file = patternFile(n);
  const ed = await openEditor({ args: [file], size: [1920, 1080], env: { ORV_SIM_DEVICES: '1001' }, program });
  try {
    const { driver } = ed;
    await until(async () => (await driver.findElements({ css: '[data-testid="track-header"]' })).length >= TRACKS, 'the 20 tracks show', 120000);
    const status = () => driver.executeScript('return document.querySelector(\'[data-testid="status-button"]\')?.textContent ?? ""');
    await until(async () => / - CONNECTED\s*$/.test(await status()), 'the vest connects', 30000);
    await sleep(2000);
    await driver.executeScript(COUNT);
    await driver.executeScript('document.querySelector(\'[data-testid="transport-play"]\').click()');
    await until(() => driver.executeScript('return !!document.querySelector(\'[data-testid="playhead"]\') || document.querySelector(\'[data-testid="toast-message"]\')?.textContent'), 'playing starts', 30000);
    const refused = await driver.executeScript('return document.querySelector(\'[data-testid="toast-message"]\')?.textContent');
    if (refused) throw new Error(`the play of ${n} samples was refused: ${refused}`);
    // QS_BENCH_HIDE: a selector of elements hidden once playing, to see what their changes cost.
    if (process.env.QS_BENCH_HIDE) await driver.executeScript('document.querySelectorAll(arguments[0]).forEach((e) => (e.style.display = "none"))', process.env.QS_BENCH_HIDE);
    await sleep(2000);
    const cpu = await cpuOver(webProcesses(programPid(program)));
    const [ticks, frames] = await driver.executeScript('return [window.__ticks, window.__frames]');
    await driver.executeScript('document.querySelector(\'[data-testid="transport-play"]\').click()');
    return figures(cpu, ticks, frames);
  } finally {
    await ed.app.stop();
  }
}

// QS_BENCH_BEFORE=PROGRAM: the same windows on another build of the program (the one before a
// change), each run beside this build's and the floor's, so that all three meet the machine's
// same moments.
const program = process.env.QS_BINARY;
const before = process.env.QS_BENCH_BEFORE;
const results = {};
for (let r = 0; r < reps; r++) {
  for (const n of sizes) {
    const runs = (results[n] ??= { program: [], floor: [], ...(before ? { before: [] } : {}) });
    if (before) {
      runs.before.push(await programRun(n, before));
      console.error(`playhead-program: ${n} samples, before: ${JSON.stringify(runs.before.at(-1))}`);
    }
    runs.program.push(await programRun(n, program));
    console.error(`playhead-program: ${n} samples: ${JSON.stringify(runs.program.at(-1))}`);
    runs.floor.push(await floorRun());
    console.error(`playhead-program: ${n} samples, floor: ${JSON.stringify(runs.floor.at(-1))}`);
  }
}
const at = Object.fromEntries(
  Object.entries(results).map(([n, runs]) => [n, Object.fromEntries(Object.entries(runs).map(([k, list]) => [k, medianOf(list)]))]),
);
const goals = {};
const goal = (name, figure, limit, pass) => (goals[name] = { figure: round(figure), limit: round(limit), pass });
for (const n of sizes) {
  const { program, floor } = at[n];
  const ratio = program.web_cpu_ms_per_position / floor.web_cpu_ms_per_position;
  goal(`web_cpu_per_position_${n}_vs_floor_within_2x`, ratio, 2, ratio <= 2);
  // Every tick of the clock reaches the page, and the frames show as many new positions as the floor's.
  goal(`positions_per_s_${n}_every_clock_tick`, program.positions_per_s, CLOCK_PER_S * 0.97, program.positions_per_s >= CLOCK_PER_S * 0.97);
  const frames = floor.frames_with_new_position_per_s * 0.97;
  goal(`frames_with_new_position_per_s_${n}_as_floor`, program.frames_with_new_position_per_s, frames, program.frames_with_new_position_per_s >= frames);
  if (before) at[n].before_vs_floor = round(at[n].before.web_cpu_ms_per_position / floor.web_cpu_ms_per_position);
  at[n].program_vs_floor = round(ratio);
}
console.log(JSON.stringify({ benchmark: 'playhead-program', runs_per_size: reps, window_s: WINDOW_S, clock_positions_per_s: round(CLOCK_PER_S, 1), load: os.loadavg().map((x) => round(x)), sizes: at, goals }, null, 2));
for (const [name, g] of Object.entries(goals)) console.log(`${g.pass ? 'pass' : 'FAIL'}  ${name}: ${g.figure} (limit ${g.limit})`);
