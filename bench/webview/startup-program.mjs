// The real program's start: from its process start to the login page drawn, against the
// floor of startup.mjs (the bare web view showing a static page of the same bytes). The
// program is started as the end-to-end tests start it (WebDriver, compositing off, no
// session bus); "drawn" is the page's first contentful paint, taken after the page's script
// has mounted the login page, so it is also the moment the page takes input. The process start
// comes from /proc (10 ms steps). Runs alternate with the floor; figures are medians.
import { readFileSync, readdirSync, existsSync } from 'node:fs';
import path from 'node:path';
import { median, out, reps, round, view } from './lib.mjs';

const { startApp } = await import(path.join(import.meta.dirname, '../../tests/e2e/lib/app.js'));

const tick = 100; // USER_HZ on Linux
const bootEpochMs = Number(/btime (\d+)/.exec(readFileSync('/proc/stat', 'utf8'))[1]) * 1000;

function stat(pid) {
  const text = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
  return { start: Number(fields[19]) };
}

// The program: the newest process whose executable is the program's (the one just started).
function programPid() {
  let newest;
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0')[0] !== process.env.QS_BINARY) continue;
      const start = stat(entry).start;
      if (!newest || start > newest.start) newest = { pid: Number(entry), start };
    } catch {
      // gone
    }
  }
  return newest;
}

async function programRun() {
  const app = await startApp();
  try {
    const page = await app.driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const look = () => {
        const paint = performance.getEntriesByType('paint').find((e) => e.name === 'first-contentful-paint');
        if (paint && document.querySelector('[data-testid="login-choice"]')) done({ origin: performance.timeOrigin, paint: paint.startTime });
        else requestAnimationFrame(look);
      };
      look();`);
    const started = bootEpochMs + (programPid().start * 1000) / tick;
    return page.origin + page.paint - started;
  } finally {
    await app.stop();
  }
}

const floor = path.join(out, 'startup-floor');
if (!existsSync(path.join(floor, 'index.html'))) throw new Error('run bench-startup first: it writes the floor page');
const program = [];
const bare = [];
for (let r = 0; r < reps; r++) {
  program.push(await programRun());
  bare.push((await view(floor, 'index.html', { WEBKIT_DISABLE_COMPOSITING_MODE: '1', BENCH_ACCELERATION: 'never', BENCH_DRAWN: '#end' })).viewer.drawn_ms);
}
const m = { program_login_drawn_ms: round(median(program)), floor_drawn_ms: round(median(bare)) };
console.log(JSON.stringify({ benchmark: 'program-startup', runs: reps, ...m, program_vs_floor: round(m.program_login_drawn_ms / m.floor_drawn_ms),
  program_runs_ms: program.map((x) => round(x)), floor_runs_ms: bare }, null, 2));
