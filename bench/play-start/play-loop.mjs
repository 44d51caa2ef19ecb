// bench-play-loop: the designer's loop of edit and listen, in the signed-in editor holding the
// play-start pattern of 20, 200 and 2,000 samples with the simulated vest connected. An edit
// with real X input (XTest; QS_BENCH_EDITS: mute, a click on the last track's mute button;
// undo, Ctrl+Z undoing such a click made earlier; paint, a click on a body view's dot painting a
// key frame of the last track's first sample; move, that sample's block dragged to the lane of
// track 15 at its own time and back the next time), then a real Space QS_BENCH_DELAYS (0, 100,
// 300, 600) milliseconds after it (after the release, for a paint and a move), to the first
// play message the vest receives; beside it Space after a rest (the document settled and
// staged), in the same run. No edit touches the first sample, so the figure is the start alone
// (a paint and a move change the document that plays). For each case, where the time goes,
// from the page's marks: the edit's event and its frame (the animation frame after it, to the
// page free again), Space's event against the press, the page free again after it; and from
// the SDK's log how many patterns were loaded from the edit to the first frame (a stage ahead
// of the press, or the text of a record not staged). Medians of QS_BENCH_REPS (6) presses per
// case. QS_BENCH_BEFORE=PROGRAM: the same cases on another build of the program (the one before a
// change), each size run on it just before this build's, printed side by side.
import { execFileSync, spawn } from 'node:child_process';
import os from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { readFileSync, writeFileSync } from 'node:fs';
import { runFolder } from '../../tests/e2e/lib/temp.js';
import { firstPlayFrameAfter, openStaged, patternFile, programPid, TRACKS } from './shared.mjs';

const top = path.resolve(import.meta.dirname, '../..');
const editorLib = await import(path.join(top, 'tests/e2e/lib/editor.js'));
const { sdkLoads, until } = editorLib;
const { sleep } = await import(path.join(top, 'tests/e2e/lib/app.js'));

const bin = process.env.QS_BENCH_BIN;
const reps = Number(process.env.QS_BENCH_REPS ?? 6);
const sizes = (process.env.QS_BENCH_SIZES ?? '20,200,2000').split(',').map(Number);
const delays = (process.env.QS_BENCH_DELAYS ?? '0,100,300,600').split(',').map(Number);
const edits = (process.env.QS_BENCH_EDITS ?? 'mute,undo,paint,move').split(',');
const work = runFolder('qs-bench-play-loop-');

const median = (xs) => {
  const s = xs.filter((x) => Number.isFinite(x)).sort((a, b) => a - b);
  return s.length ? s[Math.floor(s.length / 2)] : undefined;
};
const round = (x, d = 1) => (x === undefined ? undefined : Math.round(x * 10 ** d) / 10 ** d);
const monotonicMs = () => Number(process.hrtime.bigint()) / 1e6;
const wallLessMonotonic = () => Date.now() - monotonicMs();

function presser() {
  const child = spawn(path.join(bin, 'bench-play-start-press'), [], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = createInterface({ input: child.stdout });
  const waiting = [];
  lines.on('line', (l) => waiting.shift()?.(l.trim().split(' ').map(Number)));
  const send = (line) => new Promise((resolve) => {
    waiting.push(resolve);
    child.stdin.write(`${line}\n`);
  });
  return { send, end: () => child.stdin.end() };
}

// The page's marks of one turn: the edit's event (a press of the mouse or Ctrl+Z) and the
// animation frame after it (its start, and the page free after it), Space's event and the page
// free after it. Wall-clock milliseconds.
const probe = (editEvent) => `
  const now = () => performance.timeOrigin + performance.now();
  const m = (window.__loop = {});
  const edit = (e) => {
    if (m.edit !== undefined) return;
    m.edit = performance.timeOrigin + e.timeStamp;
    m.editRun = now();
    // After the program's own listeners and the microtasks they queued (the view's update).
    addEventListener(e.type, () => queueMicrotask(() => queueMicrotask(() => (m.editScriptDone = now()))), { once: true });
    requestAnimationFrame(() => {
      m.editFrame = now();
      setTimeout(() => (m.editFrameDone = now()), 0);
    });
  };
  addEventListener('${editEvent}', edit, { capture: true, once: true });
  addEventListener('keydown', (e) => {
    if (e.key === 'z' && e.ctrlKey) edit(e);
    if (e.key !== ' ' || m.key !== undefined) return;
    m.key = performance.timeOrigin + e.timeStamp;
    m.keyRun = now();
    setTimeout(() => (m.free = now()), 0);
  }, { capture: true });`;

const playheadShown = (driver) => driver.executeScript('return !!document.querySelector(\'[data-testid="playhead"]\')');

async function sizeRuns(n, program = process.env.QS_BINARY) {
  const file = path.join(work, `play-loop-${n}.opn`);
  writeFileSync(file, patternFile(n));
  const log = path.join(work, `program-${n}-${program === process.env.QS_BINARY ? 'this' : 'before'}.jsonl`);
  const ed = await openStaged(editorLib, file, log, n, program);
  const keys = presser();
  try {
    const { driver } = ed;
    const window = execFileSync('xdotool', ['search', '--pid', programPid(program)], { encoding: 'utf8' }).trim().split('\n')
      .find((w) => {
        try {
          execFileSync('xdotool', ['windowactivate', '--sync', w], { stdio: 'ignore', timeout: 5000 });
          return true;
        } catch {
          return false;
        }
      });
    const geometry = execFileSync('xdotool', ['getwindowgeometry', '--shell', window], { encoding: 'utf8' });
    const [wx, wy] = ['X', 'Y'].map((k) => Number(new RegExp(`${k}=(\\d+)`).exec(geometry)[1]));
    // The last track's mute button, on the screen, found again before each click: the moves and
    // the paints scroll the lanes and the headers with them, and the solo button lies below it.
    const muteButton = async () => {
      const box = await driver.executeScript(`const b = [...document.querySelectorAll('[data-testid="track-mute"]')].at(-1);
        b.scrollIntoView({ block: 'nearest' }); const r = b.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2];`);
      return [Math.round(wx + box[0]), Math.round(wy + box[1])];
    };
    const muted = () => driver.executeScript('return [...document.querySelectorAll(\'[data-testid="track-header"]\')].at(-1).outerHTML');
    // The last track's first sample (never the first sample): its block's label strip, which
    // moves the block (its middle may hold the envelope's line); for a paint the sample selected
    // and its first key frame chosen with the toolbar (the cursor then back at the start), and
    // the first dot of the front view, which a click paints on or off.
    const blockCentre = () => driver.executeScript(`const lane = [...document.querySelectorAll('[data-testid="track-lane"]')].at(-1);
      const b = lane.querySelector('[data-testid="sample-block"]'); b.scrollIntoView({ block: 'nearest' });
      const r = (b.querySelector('[data-testid="sample-label"]') ?? b).getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2];`);
    const DOT = '[data-testid="view-Front"] [data-testid^="hit-"]';
    const dotTitle = () => driver.executeScript(`return document.querySelector('${DOT}').parentElement.outerHTML`);
    let keyChosen = false;
    const paintDot = async () => {
      if (!keyChosen) {
        const [bx, by] = await blockCentre();
        await driver.actions().move({ x: Math.round(bx), y: Math.round(by) }).click().perform();
        await driver.findElement({ css: '[data-testid="next-key"]' }).click();
        await until(async () => driver.findElement({ css: '[data-testid="intensity-field"]' }).isEnabled(), 'a key frame is chosen', 10000);
        await driver.executeScript('document.activeElement?.blur?.()');
        await driver.actions().sendKeys('\uE011').perform(); // Home: the cursor back at the start
        await sleep(700);
        keyChosen = true;
      }
      return driver.executeScript(`const r = document.querySelector('${DOT}').getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2];`);
    };
    // A move: the last track's first sample (at 1.9 s) dragged by its label strip between the
    // last lane and the lane of track 15, which holds nothing from 1.9 s to 3.4 s. The pointer
    // may leave the timeline on its way (its box shows fewer lanes than the six).
    const [LAST, MIDDLE] = [TRACKS - 1, TRACKS - 6];
    const lanes = 'document.querySelectorAll(\'[data-testid="track-lane"]\')';
    await muteButton(); // the last track in view, where its lane gives its blocks elements
    await until(() => blockCentre().catch(() => undefined), 'the last lane\'s first block', 10000);
    const laneTop = (i) => driver.executeScript(`const l = ${lanes}[${i}]; l.scrollIntoView({ block: 'nearest' }); return l.getBoundingClientRect().top`);
    const pitch = (await laneTop(LAST)) - (await laneTop(LAST - 1));
    // The moved sample, found by its id on whichever of the lanes from track 15 to the last it
    // lies (a Space the page takes before the drag's last moves ends the drag where it was).
    const movedId = await driver.executeScript(`return ${lanes}[${LAST}].querySelector('[data-testid="sample-block"]').dataset.sample`);
    const movedAt = async () => {
      for (let lane = LAST; lane >= MIDDLE; lane--) {
        const at = await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
          const l = ${lanes}[${lane}]; l.scrollIntoView({ block: 'nearest' });
          requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(() => {
            const b = l.querySelector('[data-testid="sample-block"][data-sample="${movedId}"]');
            const r = b && (b.querySelector('[data-testid="sample-label"]') ?? b).getBoundingClientRect();
            done(r ? [r.left + r.width / 2, r.top + r.height / 2] : null);
          })));`);
        if (at) return { lane, x: Math.round(wx + at[0]), y: Math.round(wy + at[1]) };
      }
      throw new Error('the moved sample lies on none of the lanes from track 15 to the last');
    };
    // Up to the lane of track 15, and from there (or wherever else it lies) back to the last.
    const movePlaces = async () => {
      const { lane, x, y } = await movedAt();
      const to = lane === MIDDLE ? LAST : MIDDLE;
      return { x, y, dy: Math.round((to - lane) * pitch), to };
    };
    await sleep(500);

    // One turn: the input line (an edit and Space, or Space alone), to the first play frame.
    const turn = async (line, editEvent = 'mousedown') => {
      await driver.executeScript('document.activeElement?.blur?.();' + probe(editEvent));
      const loads = sdkLoads(ed.app.home).length;
      const offset = wallLessMonotonic();
      const times = await keys.send(line);
      const pressed = times.at(-1);
      let frame;
      try {
        frame = await until(() => firstPlayFrameAfter(log, pressed), 'the first play frame', 30000);
      } catch (error) {
        // What the user was told, and the SDK's refusals (a pattern the vest cannot play).
        const told = await driver.executeScript('return [...document.querySelectorAll(\'[data-testid="toast"]\')].map((t) => t.textContent.trim()).filter(Boolean)');
        const refused = readFileSync(path.join(ed.app.home, 'data', 'com.studio.brevanor', 'logs', 'QuelvariStudio.log'), 'utf8').split('\n').filter((l) => l.includes('[E |')).slice(-4);
        throw new Error(`${error.message} after "${line}"; shown: ${JSON.stringify(told)}; SDK: ${JSON.stringify(refused)}`);
      }
      const loaded = sdkLoads(ed.app.home).length - loads;
      const marks = await driver.executeScript('return window.__loop');
      const since = (wall) => (wall == null ? NaN : wall - offset - pressed * 1e3);
      await sleep(300);
      await keys.send('space'); // stops
      await until(async () => !(await playheadShown(driver)), 'playing stops', 10000);
      return {
        first_frame_ms: (frame - pressed) * 1e3,
        delay_ms: times.length > 1 ? (pressed - times[0]) * 1e3 : NaN,
        key_event_ms: since(marks.key),
        key_run_ms: since(marks.keyRun),
        page_free_ms: since(marks.free),
        edit_event_to_space_ms: -since(marks.edit),
        edit_run_from_space_ms: since(marks.editRun),
        edit_script_done_from_space_ms: since(marks.editScriptDone),
        edit_frame_from_space_ms: since(marks.editFrame),
        edit_frame_done_from_space_ms: since(marks.editFrameDone),
        loads: loaded,
      };
    };
    const cases = {};
    const rest = [];
    for (let r = 0; r < reps; r++) {
      rest.push(await turn('space'));
      await sleep(700);
    }
    cases.rest = rest;
    for (const edit of edits) {
      for (const delay of delays) {
        const runs = [];
        for (let r = 0; r < reps; r++) {
          if (edit === 'mute') {
            const before = await muted();
            const [mx, my] = await muteButton();
            runs.push(await turn(`click ${mx} ${my} ${delay}`));
            if (r === 0 && (await muted()) === before) throw new Error('the click did not reach the mute button');
          } else if (edit === 'undo') {
            // A mute made earlier, settled and staged, then undone.
            const [mx, my] = await muteButton();
            execFileSync('xdotool', ['mousemove', String(mx), String(my), 'click', '1']);
            await sleep(700);
            runs.push(await turn(`undo ${delay}`));
          } else if (edit === 'paint') {
            const [dx, dy] = await paintDot();
            const before = await dotTitle();
            runs.push(await turn(`click ${Math.round(wx + dx)} ${Math.round(wy + dy)} ${delay}`, 'mouseup'));
            // A paint the page takes after Space comes while playing, which takes none.
            if (r === 0 && delay >= 100 && (await dotTitle()) === before) throw new Error('the click did not paint the dot');
          } else {
            // Up to the lane of track 15 and back the next time: at its own time, since the
            // pattern sounds five samples at almost every moment and the vest plays no more, so
            // that a move along the lane gives a pattern the vest refuses (the overlap warning).
            const { x, y, dy, to } = await movePlaces();
            runs.push(await turn(`drag ${x} ${y} ${x} ${y + dy} ${delay}`, 'mouseup'));
            if (r === 0 && delay >= 100 && (await movedAt()).lane !== to) throw new Error('the drag did not move the block');
          }
          await sleep(700);
        }
        cases[`${edit}_${delay}ms`] = runs;
      }
    }
    return cases;
  } finally {
    keys.end();
    await ed.app.stop();
  }
}

const summary = (runs) => {
  const m = (k) => round(median(runs.map((r) => r[k])));
  return {
    space_to_first_frame_ms: m('first_frame_ms'),
    delay_ms: m('delay_ms'),
    space_to_key_event_ms: m('key_event_ms'),
    space_to_key_handled_ms: m('key_run_ms'),
    space_to_page_free_ms: m('page_free_ms'),
    edit_event_before_space_ms: m('edit_event_to_space_ms'),
    edit_handled_from_space_ms: m('edit_run_from_space_ms'),
    edit_script_done_from_space_ms: m('edit_script_done_from_space_ms'),
    edit_frame_start_from_space_ms: m('edit_frame_from_space_ms'),
    edit_frame_done_from_space_ms: m('edit_frame_done_from_space_ms'),
    loads_from_edit_to_first_frame: runs.reduce((k, r) => k + r.loads, 0),
    // Presses whose edit the page took before Space (the web view may hand it Space first).
    edit_taken_before_space: runs.filter((r) => r.edit_run_from_space_ms < r.key_run_ms).length,
    runs_ms: runs.map((r) => round(r.first_frame_ms)),
  };
};

const before = process.env.QS_BENCH_BEFORE;
const results = {};
const beforeResults = {};
const summed = (cases) => Object.fromEntries(Object.entries(cases).map(([k, runs]) => [k, summary(runs)]));
for (const n of sizes) {
  if (before) beforeResults[n] = summed(await sizeRuns(n, before));
  results[n] = summed(await sizeRuns(n));
}
const goals = {};
for (const n of sizes) {
  for (const [name, c] of Object.entries(results[n])) {
    goals[`${name}_${n}_within_24_ms`] = { figure: c.space_to_first_frame_ms, rest: results[n].rest.space_to_first_frame_ms, limit: 24, pass: c.space_to_first_frame_ms <= 24,
      ...(before ? { before: beforeResults[n][name]?.space_to_first_frame_ms } : {}),
      ...(name === 'rest' ? {} : { edit_taken_before_space: `${c.edit_taken_before_space}/${reps}` }) };
  }
}
console.log(JSON.stringify({ benchmark: 'play-loop', presses_per_case: reps, load: os.loadavg().map((x) => round(x, 2)), sizes: results, ...(before ? { before: { program: before, sizes: beforeResults } } : {}), goals }, null, 2));
const row = (n, name, c, rest) => `${String(c.space_to_first_frame_ms).padStart(25)}  ${String(rest).padStart(12)}  ${String(c.space_to_key_event_ms).padStart(11)}  ${String(c.space_to_page_free_ms).padStart(9)}  ${c.loads_from_edit_to_first_frame}/${reps}  ${(name === 'rest' ? '' : `${c.edit_taken_before_space}/${reps}`).padEnd(10)}`;
console.log(`samples  case          Space to first frame (ms)  after a rest  Space event  page free  loads  edit first${before ? '  | before: first frame  after a rest  Space event  page free  loads  edit first' : ''}`);
for (const n of sizes) {
  for (const [name, c] of Object.entries(results[n])) {
    const b = beforeResults[n]?.[name];
    console.log(`${String(n).padStart(7)}  ${name.padEnd(12)}  ${row(n, name, c, results[n].rest.space_to_first_frame_ms)}${b ? `  | ${row(n, name, b, beforeResults[n].rest.space_to_first_frame_ms).trimStart()}` : ''}`);
  }
}
