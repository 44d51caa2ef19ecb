// The soak's short version (the full one is bench/soak): a minute of the pattern played over
// and over on the simulated vest, sampled every 15 s. It fails on memory growth, a left-over
// or missing SDK thread, a busy SDK thread or a playback that stopped on its way.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { noSignInService } from './lib/account.js';
import { soak } from '../../bench/soak/soak.js';

const simDir = path.join(process.env.QS_BUILD_DIR, 'SDK', 'sim', 'hidapi-sim');

// Bounds over the minute. Measured on a shared machine (four one-minute runs, one of ten):
// the anonymous memory (RssAnon) of the three processes ended 2.6 to 3.4 MiB below its first
// sample and swung by at most +6 MiB within the minute; in the ten-minute run their RSS rose
// by 14 MiB once (the web process's collector). The program's own anonymous memory grew by
// 64 to 80 KiB a minute. PSS is shown, not bounded: it moved by -28 to +13 MiB with whatever
// else shares the libraries on the machine. A leak of about 170 kB per round of the pattern
// (about 25 rounds a minute) fails the program's bound.
const GROWTH_ANON_KIB = 16 * 1024;
const GROWTH_PROGRAM_ANON_KIB = 4 * 1024;
const GROWTH_RSS_KIB = 24 * 1024;
// A thread that spins takes a whole core; the SDK's threads together took 0.3 % of one.
const SDK_CPU_PERCENT = 20;

test('a minute of looped playback: memory stays flat, the SDK threads stay few and idle', { skip: noSignInService || !existsSync(simDir) }, async () => {
  const result = await soak({ samples: 4, intervalMs: 15000, simDir });
  console.log(JSON.stringify({ growth: result.growth, samples: result.samples.map(({ processes, ...s }) => s) }));
  assert.ok(result.still_playing, 'playback stopped during the soak');
  assert.ok(result.growth.play_messages > 0, 'the vest received no play message during the soak');
  const first = result.samples[0];
  assert.ok(first.processes.length >= 3, `processes found: ${JSON.stringify(first.processes)}`);
  assert.ok(Object.keys(first.sdk_threads).length > 0, 'no SDK thread found');
  assert.equal(result.growth.sdk_threads, 0, 'the number of SDK threads changed');
  assert.ok(result.growth.anon_kib <= GROWTH_ANON_KIB, `anonymous memory grew by ${result.growth.anon_kib} KiB`);
  assert.ok(result.growth.program_anon_kib <= GROWTH_PROGRAM_ANON_KIB, `the program's anonymous memory grew by ${result.growth.program_anon_kib} KiB`);
  assert.ok(result.growth.rss_kib <= GROWTH_RSS_KIB, `RSS grew by ${result.growth.rss_kib} KiB`);
  for (const s of result.samples.slice(1))
    assert.ok(s.sdk_cpu_percent <= SDK_CPU_PERCENT, `the SDK threads took ${s.sdk_cpu_percent} % of a core`);
});
