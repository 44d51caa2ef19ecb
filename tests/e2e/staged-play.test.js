// Space plays the pattern the editor handed the back end ahead, once the document had
// settled: by its token, with no new load of its text. An edit in the same turn as Space
// plays the edited pattern, never the one staged before it; presses in one turn act in their order.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { openEditor, sdkLoads, sdkPlaysAndStops, until, vestFrames, Key, ROOMY } from './lib/editor.js';
import { runFolder } from './lib/temp.js';

const JUMP_1 = 14;
const LENGTH = 0.491625; // the signal's length

function sample(timestamp) {
  return {
    timestamp, signalIndex: JUMP_1, speed: 1, repeatCount: 1, preDelay: 0, postDelay: 0, maxDuration: LENGTH,
    repeatSpat: false, spatKeyframes: [{ timestamp: 0, weights: Array.from({ length: 20 }, (_, a) => (a * 5) % 101) }],
    volumeKeyframes: [{ timestamp: 0, volume: 100 }], startCrop: 0, stopCrop: 0,
  };
}

const sampleCount = (p) => p.tracks.reduce((n, t) => n + t.samples.length, 0);

test('Space plays the staged pattern by its token, an edit in the same turn plays the edited one, and presses act in their order', async () => {
  const dir = runFolder('qs-staged-');
  const log = path.join(dir, 'frames.jsonl');
  const file = path.join(dir, 'two.opn');
  writeFileSync(file, JSON.stringify({
    tracks: [{ name: 'one', volume: 100, samples: [sample(0), sample(1)] }],
    description: '', author: '', duration: 1 + LENGTH,
    gui: { tracks: [{ solo: false, muted: false, lock: false, id: 0, color: 'bg-[#08b4e1]' }] },
  }));
  const ed = await openEditor({ size: ROOMY, args: [file], env: { ORV_SIM_DEVICES: '1001', ORV_SIM_LOG: log } });
  const { driver } = ed;
  const plays = () => vestFrames(log).filter((f) => f.code === 0x01);
  // How many times playing has ended: the playhead's comings and goings, each one recorded as
  // it happens, so that a short play is counted however seldom the test looks.
  const playsEnded = async () => (await driver.executeScript('return window.__playheadSeen')).filter((shown) => !shown).length;
  try {
    await driver.executeScript(`
      window.__playheadSeen = [];
      let shown = false;
      new MutationObserver(() => {
        const now = !!document.querySelector('[data-testid="playhead"]');
        if (now !== shown) window.__playheadSeen.push((shown = now));
      }).observe(document.body, { childList: true, subtree: true });`);
    await until(async () => / - CONNECTED\s*$/.test(await ed.text('status-button')), 'the vest connects');
    await until(() => sdkLoads(ed.app.home).some((p) => sampleCount(p) === 2), 'the opened pattern is staged');
    const loads = sdkLoads(ed.app.home).length;

    await driver.executeScript('document.activeElement?.blur?.()');
    await ed.keys(Key.SPACE);
    await until(() => plays().length === 2, 'the vest plays both samples');
    await until(async () => (await playsEnded()) === 1, 'playing ends');
    assert.equal(sdkLoads(ed.app.home).length, loads, 'Space loaded the pattern again instead of playing the staged one');

    const [, second] = await ed.blocks();
    await ed.click(await ed.inside(await ed.block(second.id), 'sample-label'));
    await until(async () => (await ed.blocks())[1]?.selected, 'the second sample is selected');
    // The deletion and Space in one turn of the page: no stage can come between them.
    await driver.executeScript(`
      window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Delete', bubbles: true, cancelable: true }));
      window.dispatchEvent(new KeyboardEvent('keydown', { key: ' ', bubbles: true, cancelable: true }));`);
    // Playing shows the playhead until the pattern's end: the last frame has come by then.
    await until(async () => (await playsEnded()) === 2, 'playing ends again');
    assert.deepEqual(await driver.executeScript('return window.__playheadSeen'), [true, false, true, false]);
    assert.equal((await ed.blocks()).length, 1);
    assert.equal(plays().length, 3, 'the vest played the deleted sample');
    const edited = sdkLoads(ed.app.home).slice(loads);
    assert.equal(sampleCount(edited[0]), 1, 'the edited pattern went to the back end whole');

    // Two Spaces in one script of the page, then one more: play, stop, play, in that order. The
    // play the first asked for is dropped, or goes before the stop, never after it.
    const asked = sdkPlaysAndStops(ed.app.home).length;
    await driver.executeScript(`
      window.__stops = 0;
      window.__qs.listen('stop', () => window.__stops++);`);
    const space = `window.dispatchEvent(new KeyboardEvent('keydown', { key: ' ', bubbles: true, cancelable: true }));`;
    await driver.executeScript(space + space);
    await driver.executeScript(space);
    // The stop's "stop", then the end of the last play's.
    await until(async () => (await driver.executeScript('return window.__stops')) === 2, 'the last play ends');
    assert.ok(['stop,play', 'play,stop,play'].includes(sdkPlaysAndStops(ed.app.home).slice(asked).join()),
      `the vest was asked ${sdkPlaysAndStops(ed.app.home).slice(asked).join()}`);
    assert.equal((await driver.executeScript('return window.__playheadSeen')).at(-1), false, 'playing ended');
  } finally {
    await ed.app.stop();
  }
});
