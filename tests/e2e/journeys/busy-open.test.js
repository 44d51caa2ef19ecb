// The designer opens a large pattern: while it is read and shown, the window shows its busy
// sign over the pattern shown before, and once the new pattern is painted the sign is gone.
// A file this large is told large at its choice, so the sign comes then, whatever the time the
// read takes; the steps of the open are told apart by the marks it leaves, never by their times
// (the sign's moment for an open of unknown length is held with the clock in the page's tests).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { openEditor, until, ROOMY } from '../lib/editor.js';
import { runFolder } from '../lib/temp.js';

// 2,000 samples on 20 tracks named "Large N".
function largePattern() {
  const tracks = Array.from({ length: 20 }, (_, t) => ({ name: `Large ${t + 1}`, volume: 100, samples: [] }));
  for (let g = 0; g < 2000; g++) {
    tracks[g % 20].samples.push({
      timestamp: Math.floor(g / 20) * 0.5, signalIndex: 14, speed: 1, repeatCount: 1, preDelay: 0, postDelay: 0,
      maxDuration: 0.491625, repeatSpat: false, startCrop: 0, stopCrop: 0,
      spatKeyframes: [0, 0.1, 0.3].map((timestamp, k) => ({ timestamp, weights: Array.from({ length: 20 }, (_, a) => (g * 31 + a * 7 + k) % 101) })),
      volumeKeyframes: [{ timestamp: 0.05, volume: 80 }, { timestamp: 0.4, volume: 30 }],
    });
  }
  const gui = { tracks: tracks.map((_, id) => ({ solo: false, muted: false, lock: false, id, color: 'bg-[#08b4e1]' })) };
  return JSON.stringify({ tracks, description: '', author: '', duration: 49.991625, gui });
}

test('a long open shows the busy sign over the old pattern until the new one is painted', async () => {
  const file = path.join(runFolder('qs-busy-'), 'large.opn');
  writeFileSync(file, largePattern());
  const ed = await openEditor({ size: ROOMY });
  try {
    const { driver } = ed;
    // What the page showed whenever the sign came or went.
    await driver.executeScript(`
      window.__busySeen = [];
      const names = () => [...document.querySelectorAll('[data-testid="track-name"]')].map((f) => f.value);
      // The cursors of every element of the page.
      const cursors = () => [...new Set([...document.querySelectorAll('[data-testid="app-root"], [data-testid="app-root"] *')]
        .map((e) => getComputedStyle(e).cursor))].sort();
      // The cursors the pointer shows across the window: those of the elements it would hit on a
      // grid of points 20 px apart, and at the middle of every control that shows a cursor of its own.
      const pointed = () => {
        const points = [];
        for (let x = 1; x < innerWidth; x += 20) for (let y = 1; y < innerHeight; y += 20) points.push([x, y]);
        for (const e of document.querySelectorAll('[data-testid="app-root"] *')) {
          const r = e.getBoundingClientRect();
          if (r.width > 0 && r.height > 0 && getComputedStyle(e).cursor !== 'auto') points.push([r.left + r.width / 2, r.top + r.height / 2]);
        }
        return [...new Set(points.map(([x, y]) => document.elementFromPoint(x, y)).filter(Boolean)
          .map((e) => getComputedStyle(e).cursor))].sort();
      };
      let shown = false;
      new MutationObserver(() => {
        const now = !!document.querySelector('[data-testid="busy-sign"]');
        if (now === shown) return;
        shown = now;
        window.__busySeen.push({ shown: now, large: names().some((n) => n.includes('Large')),
          busyRoot: document.querySelector('[data-testid="app-root"]').hasAttribute('data-busy'),
          steps: ['open:chosen', 'open:answered', 'open:stored', 'open:painted'].filter((n) => performance.getEntriesByName(n).length > 0),
          cursors: cursors(), pointed: pointed() });
      }).observe(document.body, { childList: true, subtree: true });`);
    ed.app.answer(`open:${file}`);
    await ed.menu('file', 'Open File');
    // The sign as the designer sees it, over the old pattern.
    await until(async () => (await ed.findAll('busy-sign')).length > 0, 'the busy sign', 120000);
    await ed.screenshot('busy-open-during');
    await until(() => driver.executeScript(`return performance.getEntriesByName('open:painted').length > 0`), 'the open is painted', 120000);
    const seen = await driver.executeScript('return window.__busySeen');
    assert.equal(seen.length, 2, JSON.stringify(seen));
    assert.deepEqual(seen.map((s) => [s.shown, s.busyRoot]), [[true, true], [false, false]]);
    // The sign comes at the choice, before the back end has answered, over the old pattern; it
    // goes once the new one is painted.
    assert.deepEqual(seen[0].steps, ['open:chosen'], 'the sign did not come at the choice, before the answer');
    assert.equal(seen[0].large, false, 'the sign came after the new pattern was shown');
    assert.deepEqual(seen[1].steps, ['open:chosen', 'open:answered', 'open:stored', 'open:painted'],
      'the sign went before the new pattern was painted');
    assert.equal(seen[1].large, true, 'the sign went before the new pattern was shown');
    // While the sign shows, the pointer shows the wait cursor wherever it is in the window, over
    // the controls too; afterwards the controls show their own again.
    assert.deepEqual(seen[0].pointed, ['wait']);
    assert.ok(seen[1].pointed.includes('pointer') && !seen[1].pointed.includes('wait'), JSON.stringify(seen[1].pointed));
    assert.ok(seen[1].cursors.includes('pointer') && !seen[1].cursors.includes('wait'), JSON.stringify(seen[1].cursors));
    await until(async () => (await ed.findAll('busy-sign')).length === 0, 'no busy sign');
    assert.ok(await driver.executeScript(`return document.querySelector('[data-testid="track-name"]').value === 'Large 1'`));
    await ed.screenshot('busy-open');
  } finally {
    await ed.app.stop();
  }
});
