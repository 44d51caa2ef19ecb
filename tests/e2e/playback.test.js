// The real program with the simulated vest in place of hidapi: connecting
// automatically, then playing a pattern while the clock's positions reach
// the page and the vest receives play messages.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, existsSync, rmSync } from 'node:fs';
import path from 'node:path';
import { startApp } from './lib/app.js';

const simDir = path.join(process.env.QS_BUILD_DIR, 'SDK', 'sim', 'hidapi-sim');

function sample(timestamp, maxDuration) {
  return {
    timestamp,
    signalIndex: 3,
    speed: 1,
    repeatCount: 1,
    preDelay: 0,
    postDelay: 0,
    maxDuration,
    repeatSpat: false,
    spatKeyframes: [{ timestamp: 0, weights: Array.from({ length: 20 }, (_, i) => (i % 2 ? 100 : 0)) }],
    volumeKeyframes: [{ timestamp: 0, volume: 100 }],
    startCrop: 0,
    stopCrop: 0,
  };
}

const pattern = {
  tracks: [{ name: 'one', volume: 100, samples: [sample(0, 0.3)] }],
  description: null,
  author: null,
  duration: 0.3,
  gui: null,
};

test('connects to the simulated vest and plays, with positions reaching the page', async (t) => {
  if (!existsSync(simDir)) {
    t.skip('the simulated vest was not built');
    return;
  }
  const log = path.join(process.env.QS_BUILD_DIR, 'e2e-sim-frames.jsonl');
  rmSync(log, { force: true });
  const app = await startApp({ env: { LD_LIBRARY_PATH: simDir, ORV_SIM_LOG: log } });
  try {
    const connected = await app.invoke('plugin:sdk|connect_to_device', { device: null });
    assert.ok(connected.ok, JSON.stringify(connected));
    assert.equal(connected.ok.outputType, 'AutoDetect');
    assert.equal(connected.ok.deviceType, 'Vest');

    // The clock sends its positions, the start position again and "stop" in that order; the
    // play's answer comes its own way, so the page waits for both.
    const events = await app.driver.executeAsyncScript(
      `const [pattern, done] = [arguments[0], arguments[arguments.length - 1]];
       const got = [];
       let answer;
       let stopped = false;
       const finish = () => { if (answer && (stopped || 'error' in answer)) done({ got, answer }); };
       window.__qs.listen('get_current_time', (r) => got.push(r.payload));
       window.__qs.listen('stop', () => { stopped = true; finish(); });
       window.__qs.invoke('plugin:sdk|play', { pattern, start: 0 }).then(
         (v) => { answer = { ok: v }; finish(); },
         (e) => { answer = { error: e }; finish(); });`,
      pattern,
    );
    assert.ok(events.answer && 'ok' in events.answer, JSON.stringify(events.answer));
    // 0.3 s from 0: 20 ticks, then the start position again.
    assert.equal(events.got.length, 21);
    assert.ok(Math.abs(events.got[0] - 0.015) < 1e-6);
    assert.equal(events.got[20], 0);
    // The vest received play messages (command byte of a play message).
    const frames = readFileSync(log, 'utf8').trim().split('\n').map((l) => JSON.parse(l));
    assert.ok(frames.some((f) => f.code === 0x01), 'no play message reached the vest');
  } finally {
    await app.stop();
  }
});

test('play without a vest answers NotConnected', async () => {
  const app = await startApp({ env: { LD_LIBRARY_PATH: simDir, ORV_SIM_DEVICES: '' } });
  try {
    const answer = await app.invoke('plugin:sdk|play', { pattern, start: 0 });
    assert.deepEqual(answer, { error: 'NotConnected' });
  } finally {
    await app.stop();
  }
});
