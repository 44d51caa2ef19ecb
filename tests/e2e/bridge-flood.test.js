// The bridge under a flood, on the real program: the page sends thousands of
// invokes without waiting, mixed with malformed arguments and unknown
// commands. Every call is answered exactly once (each promise settles once,
// none is left waiting); the time per round and the memory of the program's
// processes are printed, not asserted, apart from a generous memory bound.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { startApp, until } from './lib/app.js';

let app;
before(async () => {
  app = await startApp();
  await app.driver.manage().setTimeouts({ script: 300000 });
});
after(async () => {
  await app?.stop();
});

// The resident memory, in KiB, of every process started for this run: they
// all have the run's own XDG_RUNTIME_DIR in their environment.
function residentKiB(home) {
  let total = 0;
  for (const pid of readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      const environ = readFileSync(`/proc/${pid}/environ`, 'latin1').split('\0');
      if (!environ.includes(`XDG_RUNTIME_DIR=${home}`)) continue;
      const rss = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
      if (rss) total += Number(rss[1]);
    } catch {
      // gone, or not ours to read
    }
  }
  return total;
}

// Sends `n` invokes at once and waits for all of them; answers per kind.
const flood = `
  const n = arguments[0];
  const done = arguments[arguments.length - 1];
  const kinds = ['good', 'data', 'bad-type', 'out-of-range', 'unknown'];
  const call = (i) => {
    switch (kinds[i % 5]) {
      case 'good': return window.__qs.invoke('can_use_usb');
      case 'data': return window.__qs.invoke('plugin:library|get_effect_data', { signalIndex: i % 204 });
      case 'bad-type': return window.__qs.invoke('plugin:library|get_effect_data', { signalIndex: 'x' + i });
      case 'out-of-range': return window.__qs.invoke('plugin:library|get_effect_data', { signalIndex: 300 + i });
      default: return window.__qs.invoke(i % 2 ? 'plugin:nowhere|x' + i : 'no_such_command_' + i);
    }
  };
  const settled = new Uint32Array(n);
  const tally = {};
  for (const k of kinds) tally[k] = { ok: 0, error: 0 };
  let left = n;
  const start = performance.now();
  for (let i = 0; i < n; i++) {
    const k = kinds[i % 5];
    call(i).then(
      () => { settled[i]++; tally[k].ok++; if (--left === 0) finish(); },
      () => { settled[i]++; tally[k].error++; if (--left === 0) finish(); },
    );
  }
  // A promise settles once, so the count is whole at the last settlement.
  function finish() {
    const ms = performance.now() - start;
    let once = 0;
    for (const s of settled) once += s === 1 ? 1 : 0;
    done({ n, ms, once, tally });
  }
`;

test('every one of thousands of invokes sent at once is answered exactly once', async () => {
  const { driver } = app;
  await driver.executeAsyncScript(flood, 500); // warm-up
  const base = residentKiB(app.home);
  const rounds = [];
  for (const n of [2500, 5000, 10000]) {
    const r = await driver.executeAsyncScript(flood, n);
    rounds.push(r);
    assert.equal(r.once, n, `${n} calls: ${n - r.once} not answered exactly once`);
    assert.deepEqual(r.tally, {
      good: { ok: n / 5, error: 0 },
      data: { ok: n / 5, error: 0 },
      'bad-type': { ok: 0, error: n / 5 },
      'out-of-range': { ok: 0, error: n / 5 },
      unknown: { ok: 0, error: n / 5 },
    });
  }
  const peak = residentKiB(app.home);
  // Generous: a leak of a few KiB a call would pass 17,500 calls' worth of this. What the
  // processes give back after the flood they give back in their own time: the memory is read
  // until it is within the bound, or the generous polling limit has passed.
  const bound = 256 * 1024;
  let afterwards = peak;
  await until(() => (afterwards = residentKiB(app.home)) - base < bound);
  const [a, b, c] = rounds;
  console.log(
    JSON.stringify({
      bridge_flood: rounds.map((r) => ({ calls: r.n, answered_once: r.once, ms: Math.round(r.ms) })),
      ratio_5000_to_2500: +(b.ms / a.ms).toFixed(2),
      ratio_10000_to_5000: +(c.ms / b.ms).toFixed(2),
      rss_kib: { base, peak, afterwards, growth: afterwards - base },
    }),
  );
  assert.ok(afterwards - base < bound, `memory grew by ${afterwards - base} KiB`);
  // The bridge still answers.
  assert.deepEqual(await app.invoke('can_use_usb'), { ok: true });
});
