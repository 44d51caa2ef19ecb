// The soak: the signed-in program plays a pattern over and over (repeat on) on the simulated
// vest while the resident memory of its processes and the CPU time of the SDK's threads are
// sampled at a fixed interval. Used by the soak benchmark (run.mjs) and by its short version
// among the end-to-end tests.
import { randomUUID } from 'node:crypto';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startSignedIn } from '../../tests/e2e/lib/account.js';
import { sleep } from '../../tests/e2e/lib/app.js';
import { byTestId, press } from '../../tests/e2e/lib/page.js';

const CLOCK_TICKS = 100; // USER_HZ: /proc times are in 1/100 s on Linux
const PLAY_MESSAGE = 0x01;

const read = (file) => {
  try {
    return readFileSync(file, 'utf8');
  } catch {
    return undefined; // ended meanwhile
  }
};

// The program and the web processes it starts (names as the kernel keeps them: 15 characters).
// The accessibility bus it may start inherits the marker too, and is not counted.
const COUNTED = new Set(['quelvari-studio', 'WebKitWebProces', 'WebKitNetworkPr']);

/** The counted processes whose environment holds `marker`. */
function processesMarked(marker) {
  const found = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const environment = read(`/proc/${entry}/environ`);
    if (!environment || !environment.split('\0').includes(marker)) continue;
    const name = (read(`/proc/${entry}/comm`) ?? '').trim();
    if (!COUNTED.has(name)) continue;
    found.push({ pid: Number(entry), name });
  }
  return found;
}

const kib = (text, field) => {
  const m = new RegExp(`^${field}:\\s+(\\d+) kB`, 'm').exec(text ?? '');
  return m ? Number(m[1]) : undefined;
};

/** utime + stime of a thread, in seconds. */
function threadCpu(pid, tid) {
  const stat = read(`/proc/${pid}/task/${tid}/stat`);
  if (!stat) return undefined;
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return (Number(fields[11]) + Number(fields[12])) / CLOCK_TICKS;
}

/** The SDK's threads of `pid`: they name themselves "orv-…". */
function sdkThreads(pid) {
  const threads = [];
  for (const tid of readdirSync(`/proc/${pid}/task`)) {
    const name = (read(`/proc/${pid}/task/${tid}/comm`) ?? '').trim();
    if (!name.startsWith('orv-')) continue;
    const cpu = threadCpu(pid, tid);
    if (cpu !== undefined) threads.push({ name, tid: Number(tid), cpu_s: cpu });
  }
  return threads;
}

/** One sample: memory of every process of the program and CPU of its SDK threads. */
export function sample(marker) {
  const processes = processesMarked(marker).map(({ pid, name }) => {
    const status = read(`/proc/${pid}/status`);
    const pss = kib(read(`/proc/${pid}/smaps_rollup`), 'Pss');
    return { pid, name, rss_kib: kib(status, 'VmRSS') ?? 0, anon_kib: kib(status, 'RssAnon') ?? 0, pss_kib: pss ?? null };
  });
  const program = processes.find((p) => p.name === 'quelvari-studio');
  const threads = program ? sdkThreads(program.pid) : [];
  const sum = (key) => processes.reduce((s, p) => s + (p[key] ?? 0), 0);
  return {
    processes,
    rss_kib: sum('rss_kib'),
    anon_kib: sum('anon_kib'),
    pss_kib: processes.every((p) => p.pss_kib !== null) ? sum('pss_kib') : null,
    sdk_threads: threads,
    sdk_cpu_s: threads.reduce((s, t) => s + t.cpu_s, 0),
  };
}

/** Play messages the simulated vest has received, from its frame log. */
function playMessages(log) {
  if (!existsSync(log)) return 0;
  let n = 0;
  for (const line of readFileSync(log, 'utf8').split('\n')) if (line.includes(`"code":${PLAY_MESSAGE},`)) n += 1;
  return n;
}

async function until(check, ms) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (await check()) return true;
    await sleep(100);
  }
  return false;
}

/**
 * Runs the soak: `samples` + 1 samples, `intervalMs` apart, the first once the repeat has
 * played for `warmupMs`. Gives {samples, growth, ...}: growth is from the first sample.
 */
export async function soak({ samples: count, intervalMs, warmupMs = 5000, simDir }) {
  const marker = `QS_SOAK_RUN=${randomUUID()}`;
  const dir = mkdtempSync(path.join(os.tmpdir(), 'qs-soak-'));
  const log = path.join(dir, 'frames.jsonl');
  const [key, value] = marker.split('=');
  const app = await startSignedIn({ env: { LD_LIBRARY_PATH: simDir, ORV_SIM_LOG: log, [key]: value } });
  const { driver } = app;
  try {
    const status = await byTestId(driver, 'status-text');
    if (!(await until(async () => (await status.getText()) === 'ORVANTIS - CONNECTED', 20000)))
      throw new Error('the simulated vest did not connect');
    await press(driver, await byTestId(driver, 'category-header'));
    await driver.actions({ async: true }).move({ origin: await byTestId(driver, 'effect') }).doubleClick().perform();
    if (!(await until(async () => (await driver.executeScript('return document.querySelectorAll(\'[data-testid="sample-block"]\').length')) === 1, 10000)))
      throw new Error('no sample was placed');
    const length = await (await byTestId(driver, 'transport-length')).getText();
    await press(driver, await byTestId(driver, 'transport-repeat'));
    const play = await byTestId(driver, 'transport-play');
    await press(driver, play);
    if (!(await until(async () => playMessages(log) > 0, 10000))) throw new Error('no play message reached the vest');
    await sleep(warmupMs);

    const taken = [];
    const started = Date.now();
    for (let i = 0; i <= count; i += 1) {
      if (i > 0) await sleep(Math.max(0, started + i * intervalMs - Date.now()));
      const s = sample(marker);
      taken.push({ at_s: Math.round((Date.now() - started) / 1000), play_messages: playMessages(log), ...s });
    }
    const stillPlaying = (await play.getAttribute('aria-label')) === 'Stop';
    await press(driver, play);

    const first = taken[0];
    const last = taken[taken.length - 1];
    const programAnon = (s) => s.processes.find((p) => p.name === 'quelvari-studio')?.anon_kib ?? 0;
    const cpuOf = (s) => Object.fromEntries(s.sdk_threads.map((t) => [`${t.name}/${t.tid}`, t.cpu_s]));
    return {
      pattern_length: length,
      interval_s: intervalMs / 1000,
      still_playing: stillPlaying,
      samples: taken.map((s, i) => ({
        at_s: s.at_s,
        play_messages: s.play_messages,
        rss_kib: s.rss_kib,
        anon_kib: s.anon_kib,
        pss_kib: s.pss_kib,
        processes: s.processes.map(({ name, rss_kib, anon_kib, pss_kib }) => ({ name, rss_kib, anon_kib, pss_kib })),
        sdk_cpu_s: Number(s.sdk_cpu_s.toFixed(2)),
        sdk_cpu_percent: i === 0 ? null : Number((((s.sdk_cpu_s - taken[i - 1].sdk_cpu_s) / ((s.at_s - taken[i - 1].at_s) || 1)) * 100).toFixed(2)),
        sdk_threads: cpuOf(s),
        growth_rss_kib: s.rss_kib - first.rss_kib,
        growth_anon_kib: s.anon_kib - first.anon_kib,
        growth_pss_kib: s.pss_kib === null || first.pss_kib === null ? null : s.pss_kib - first.pss_kib,
      })),
      growth: {
        rss_kib: last.rss_kib - first.rss_kib,
        anon_kib: last.anon_kib - first.anon_kib,
        program_anon_kib: programAnon(last) - programAnon(first),
        pss_kib: last.pss_kib === null || first.pss_kib === null ? null : last.pss_kib - first.pss_kib,
        sdk_cpu_s: Number((last.sdk_cpu_s - first.sdk_cpu_s).toFixed(2)),
        play_messages: last.play_messages - first.play_messages,
        sdk_threads: last.sdk_threads.length - first.sdk_threads.length,
      },
    };
  } finally {
    await app.stop();
    rmSync(dir, { recursive: true, force: true });
  }
}
