// bench-play-start: Space pressed for real (XTest on the virtual display) in the signed-in
// editor holding a pattern of 20, 200 and 2,000 samples on 20 tracks, to the first play message
// the simulated vest receives (its frame log, on the monotonic clock) and to the playhead's
// first move on the page. Each press comes after the document has settled and the editor has
// staged its pattern (handed its text to the back end ahead, which read, prepared and loaded it
// under a token; the SDK's log shows the load): Space then sends the token and the start. Beside
// it the floor, a C program handing the SDK the very pattern text the program hands it, through
// orv_sdk.h alone, in the same run. The steps: the page's build, check and text (timed in node
// on the same document, with the page's own modules), and the bridge's parse, the back end's
// play of the pattern sent as its text (the road of a pattern not staged yet, and what its stage
// costs off the press) and the SDK's load (timed by bench-play-start-steps on the same pattern,
// now and as before). Medians of QS_BENCH_REPS (10) presses per size.
import { execFileSync, spawn } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { runFolder } from '../../tests/e2e/lib/temp.js';
import { firstPlayFrameAfter, openStaged, LENGTH, patternFile, programPid, TRACKS } from './shared.mjs';

const top = path.resolve(import.meta.dirname, '../..');
const editorLib = await import(path.join(top, 'tests/e2e/lib/editor.js'));
const { sdkLoads, until } = editorLib;
const { sleep } = await import(path.join(top, 'tests/e2e/lib/app.js'));

const bin = process.env.QS_BENCH_BIN;
const simDir = path.join(process.env.QS_BUILD_DIR, 'SDK', 'sim', 'hidapi-sim');
const reps = Number(process.env.QS_BENCH_REPS ?? 10);
const sizes = (process.env.QS_BENCH_SIZES ?? '20,200,2000').split(',').map(Number);
const work = runFolder('qs-bench-play-start-');

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
};
const round = (x, d = 2) => (x === undefined ? undefined : Math.round(x * 10 ** d) / 10 ** d);
const monotonicMs = () => Number(process.hrtime.bigint()) / 1e6;
// Wall-clock milliseconds (the page's clock) less monotonic ones (the frame log's).
const wallLessMonotonic = () => Date.now() - monotonicMs();

// --- the page's steps, in node with the page's own modules -------------------------------------
async function pageSteps(fileText) {
  const { createServer } = await import(path.join(top, 'ui/node_modules/vite/dist/node/index.js'));
  const server = await createServer({
    configFile: false,
    root: path.join(top, 'ui'),
    logLevel: 'silent',
    resolve: { alias: { $lib: path.join(top, 'ui/src/lib') } },
    server: { middlewareMode: true, hmr: false },
    optimizeDeps: { noDiscovery: true, include: [] },
  });
  try {
    const build = await server.ssrLoadModule('/src/lib/pattern/build.ts');
    const sendable = await server.ssrLoadModule('/src/lib/pattern/sendable.ts');
    const file = JSON.parse(fileText);
    const freeze = (v) => {
      if (v && typeof v === 'object' && !Object.isFrozen(v)) {
        Object.freeze(v);
        for (const x of Object.values(v)) freeze(x);
      }
      return v;
    };
    let id = 0;
    const documentOf = () =>
      freeze({
        rows: file.tracks.map((t, i) => ({ id: i, name: t.name, volume: t.volume, muted: false, solo: false, lock: false, color: 'bg-[#08b4e1]', shallow: false })),
        samples: file.tracks.flatMap((t, track) =>
          t.samples.map((s) => ({
            duration: LENGTH, origin: s.timestamp, signalIndex: s.signalIndex, name: 'Pulse', id: `s${id++}`,
            repeatCount: s.repeatCount, speed: s.speed, startCrop: s.startCrop, stopCrop: s.stopCrop, track,
            waypoints: s.volumeKeyframes.map((v) => ({ id: `w${id++}`, timestamp: v.timestamp, volume: v.volume })),
            keys: s.spatKeyframes.map((k) => ({ id: `k${id++}`, timestamp: k.timestamp, volumes: k.weights.map((volume, index) => ({ index, volume })) })),
          })),
        ),
      });
    const fresh = [], again = [], text = [];
    for (let r = 0; r < reps; r++) {
      const doc = documentOf();
      let t = performance.now();
      const p = build.buildPlayedDocument(doc.rows, doc.samples);
      if (sendable.unsendable(p) !== undefined) throw new Error('the built pattern is not sendable');
      fresh.push(performance.now() - t);
      t = performance.now();
      JSON.stringify(p);
      text.push(performance.now() - t);
      t = performance.now();
      if (build.buildPlayedDocument(doc.rows, doc.samples) !== p) throw new Error('an unchanged document was built again');
      again.push(performance.now() - t);
    }
    return { page_build_and_check_ms: median(fresh), page_json_ms: median(text), page_build_unchanged_ms: median(again) };
  } finally {
    await server.close();
  }
}

// --- the floor ---------------------------------------------------------------------------
async function floorRuns(sdkTextFile, log) {
  const out = execFileSync(path.join(bin, 'bench-play-start-floor'), [sdkTextFile, String(reps)], {
    env: { ...process.env, LD_LIBRARY_PATH: simDir, ORV_SIM_LOG: log, ORV_SIM_DEVICES: '1001' },
    encoding: 'utf8',
    timeout: 120000,
  });
  const runs = out.trim().split('\n').map((l) => JSON.parse(l));
  return runs.map((r) => {
    const frame = firstPlayFrameAfter(log, r.start);
    return { total_ms: frame === undefined ? NaN : (frame - r.start) * 1e3, load_ms: r.load_ms, play_ms: r.play_ms };
  });
}

// --- the program -------------------------------------------------------------------------
function presser() {
  const child = spawn(path.join(bin, 'bench-play-start-press'), [], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = createInterface({ input: child.stdout });
  const waiting = [];
  lines.on('line', (l) => waiting.shift()?.(Number(l)));
  return {
    press: () => new Promise((resolve) => {
      waiting.push(resolve);
      child.stdin.write('space\n');
    }),
    end: () => child.stdin.end(),
  };
}

// The page's side of one press: when the key event reached the page, when the page was free
// again after handling it (the build, the check, the text and the message posted), and when the
// playhead first moved.
const PROBE = `
  window.__benchKey = null;
  window.__benchFree = null;
  addEventListener('keydown', (e) => {
    if (e.key !== ' ') return;
    window.__benchKey = performance.timeOrigin + e.timeStamp;
    setTimeout(() => { window.__benchFree = performance.timeOrigin + performance.now(); }, 0);
  }, { capture: true, once: true });
  window.__benchMoved = null;
  let first = null;
  const look = (t) => {
    const el = document.querySelector('[data-testid="playhead"]');
    if (el) {
      if (first === null) first = el.dataset.x;
      else if (el.dataset.x !== first) { window.__benchMoved = performance.timeOrigin + t; return; }
    }
    requestAnimationFrame(look);
  };
  requestAnimationFrame(look);`;


async function programRuns(file, log, n) {
  const ed = await openStaged(editorLib, file, log, n);
  const keys = presser();
  try {
    const { driver } = ed;
    const loadsBefore = sdkLoads(ed.app.home).length;
    const pid = programPid();
    const windows = execFileSync('xdotool', ['search', '--pid', pid], { encoding: 'utf8' }).trim().split('\n');
    for (const w of windows) {
      try {
        execFileSync('xdotool', ['windowactivate', '--sync', w], { stdio: 'ignore', timeout: 5000 });
        break;
      } catch {
        // not a top-level window
      }
    }
    await sleep(500);
    const runs = [];
    for (let r = 0; r < reps; r++) {
      await driver.executeScript('document.activeElement?.blur?.();' + PROBE);
      const offset = wallLessMonotonic();
      const pressed = await keys.press();
      const frame = await until(() => firstPlayFrameAfter(log, pressed), 'the first play frame', 30000);
      const moved = await until(() => driver.executeScript('return window.__benchMoved'), 'the playhead moves', 30000);
      const page = await driver.executeScript('return [window.__benchKey, window.__benchFree]');
      const since = (wall) => (wall == null ? NaN : wall - offset - pressed * 1e3);
      runs.push({
        first_frame_ms: (frame - pressed) * 1e3,
        playhead_moved_ms: since(moved),
        key_event_ms: since(page[0]),
        page_free_ms: since(page[1]),
      });
      await sleep(300);
      await keys.press(); // stops
      await until(async () => !(await driver.executeScript('return !!document.querySelector(\'[data-testid="playhead"]\')')), 'playing stops', 10000);
      await sleep(300);
    }
    // Every press played the staged pattern: none loaded a text of its own.
    const loadsByPresses = sdkLoads(ed.app.home).length - loadsBefore;
    return { runs, loadsByPresses };
  } finally {
    keys.end();
    await ed.app.stop();
  }
}

const results = {};
for (const n of sizes) {
  const file = path.join(work, `play-start-${n}.opn`);
  const text = patternFile(n);
  writeFileSync(file, text);
  const sdkText = path.join(work, `play-start-${n}.sdk.json`);
  const steps = JSON.parse(execFileSync(path.join(bin, 'bench-play-start-steps'), [file, String(reps), sdkText], { encoding: 'utf8' }));
  const page = await pageSteps(text);
  const { runs: program, loadsByPresses } = await programRuns(file, path.join(work, `program-${n}.jsonl`), n);
  const floor = await floorRuns(sdkText, path.join(work, `floor-${n}.jsonl`));
  const m = {
    space_to_first_frame_ms: median(program.map((r) => r.first_frame_ms)),
    space_to_playhead_move_ms: median(program.map((r) => r.playhead_moved_ms)),
    space_to_key_event_ms: median(program.map((r) => r.key_event_ms)),
    space_to_page_free_ms: median(program.map((r) => r.page_free_ms)),
    floor_ms: median(floor.map((r) => r.total_ms)),
  };
  results[n] = {
    file_bytes: text.length,
    ...Object.fromEntries(Object.entries(m).map(([k, v]) => [k, round(v)])),
    program_vs_floor: round(m.space_to_first_frame_ms / m.floor_ms),
    loads_by_presses: loadsByPresses,
    steps: {
      page_build_and_check_ms: round(page.page_build_and_check_ms),
      page_build_unchanged_ms: round(page.page_build_unchanged_ms, 3),
      page_json_ms: round(page.page_json_ms),
      bridge_parse_ms: round(steps.bridge_parse_ms),
      back_end_play_ms: round(steps.back_end_play_ms),
      sdk_load_ms: round(median(floor.map((r) => r.load_ms))),
      sdk_play_ms: round(median(floor.map((r) => r.play_ms))),
      page_handling_in_program_ms: round(median(program.map((r) => r.page_free_ms - r.key_event_ms))),
      after_page_to_first_frame_ms: round(median(program.map((r) => r.first_frame_ms - r.page_free_ms))),
    },
    steps_before: {
      bridge_parse_ms: round(steps.bridge_parse_before_ms),
      back_end_play_ms: round(steps.back_end_play_before_ms),
      sdk_load_in_process_ms: round(steps.sdk_load_before_ms),
      sdk_load_in_process_now_ms: round(steps.sdk_load_ms),
    },
    runs_ms: program.map((r) => round(r.first_frame_ms)),
    floor_runs_ms: floor.map((r) => round(r.total_ms)),
  };
}

const goals = {};
const goal = (name, figure, limit) => (goals[name] = { figure, limit, pass: figure !== undefined && figure <= limit });
if (results[2000]) goal('space_to_first_frame_2000_ms', results[2000].space_to_first_frame_ms, 24);
if (results[200]) goal('space_to_first_frame_200_ms', results[200].space_to_first_frame_ms, 10);
// Before patterns were staged ahead of the press (the same benchmark, 10 presses, load 4-10 on 8
// cores): 7.7 ms at 20 samples, 16.5-21.8 ms at 200. Neither may be slower now.
const before = { 20: 7.7, 200: 16.5 };
for (const n of [20, 200]) if (results[n]) goal(`space_to_first_frame_${n}_no_slower_ms`, results[n].space_to_first_frame_ms, before[n]);
for (const n of sizes) goal(`program_vs_floor_${n}`, results[n].program_vs_floor, 2);
console.log(JSON.stringify({ benchmark: 'play-start', runs_per_size: reps, load: os.loadavg().map((x) => round(x)), sizes: results, goals }, null, 2));
