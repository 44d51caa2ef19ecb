// What the editor paints, read back from the real window: the title-bar menus' greys, and the
// lanes' canvases after zooms and pans of the view, pixel for pixel against a fresh paint of
// the same view.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { By } from 'selenium-webdriver';
import { byText, openEditor, until } from '../lib/editor.js';
import { resizeWindow } from '../lib/layout.js';
import { runFolder } from '../lib/temp.js';
import { screenPoint, wheelAt } from '../lib/xinput.js';

const GREY = 'rgb(156, 163, 175)';

test('the title-bar menus show their shortcut texts and disabled items in grey', async () => {
  const ed = await openEditor();
  try {
    const { driver } = ed;
    await ed.click(await ed.find('menu-file'));
    const shortcuts = await until(async () => {
      const found = await driver.findElements(By.css('[data-testid="menu-file-dropdown"] [data-testid="shortcut"]'));
      return found.length === 4 && found;
    }, 'the file menu shows its four shortcuts');
    for (const s of shortcuts) assert.equal(await s.getCssValue('color'), GREY, await s.getText());
    // Nothing to undo or redo in a new document. The pointer on the edit menu's button, with
    // the menu bar open, switches the drop-down.
    await driver.actions().move({ origin: await ed.find('menu-edit') }).perform();
    for (const name of ['Undo', 'Redo']) {
      const item = await until(async () => (await driver.findElements(byText(name, 'menu-edit-dropdown')))[0], name);
      assert.equal(await item.getCssValue('color'), GREY, name);
    }
  } finally {
    await ed.stop();
  }
});

// Two tracks of samples every 0.7 s and 2.5 s over a minute, each with an envelope, so that
// blocks leave and enter the view at either edge wherever it goes.
function busyPattern() {
  const sampleAt = (timestamp, signalIndex, maxDuration) => ({
    timestamp, signalIndex, speed: 1, repeatCount: 1, preDelay: 0, postDelay: 0, maxDuration, repeatSpat: false,
    startCrop: 0, stopCrop: 0, spatKeyframes: [{ timestamp: 0, weights: Array(20).fill(100) }],
    volumeKeyframes: [{ timestamp: 0, volume: 90 }, { timestamp: maxDuration / 2, volume: 30 }],
  });
  const times = (step, count) => Array.from({ length: count }, (_, i) => Math.round(i * step * 1000) / 1000);
  const tracks = [
    { name: 'Near', volume: 100, samples: times(0.7, 86).map((t) => sampleAt(t, 14, 0.491625)) },
    { name: 'Far', volume: 100, samples: times(2.5, 24).map((t) => sampleAt(t, 13, 2.27275)) },
  ];
  const gui = { tracks: tracks.map((_, id) => ({ solo: false, muted: false, lock: false, id, color: null })) };
  return JSON.stringify({ tracks, description: '', author: '', duration: 60.27275, gui });
}

// The lanes' pixels, kept in the page under a name, and the lanes whose kept pixels differ
// between two names, with the device columns that differ.
const KEEP = `(window.__kept ??= {})[arguments[0]] = [...document.querySelectorAll('[data-testid="lane-canvas"]')].map((c) =>
  ({ w: c.width, h: c.height, data: c.width && c.height ? c.getContext('2d').getImageData(0, 0, c.width, c.height).data : [] }));`;
const DIFFER = `const [before, now] = [window.__kept[arguments[0]], window.__kept[arguments[1]]];
  return now.map((lane, i) => {
    const old = before[i];
    if (!old || old.w !== lane.w || old.h !== lane.h) return { lane: i, size: [old?.w, old?.h, lane.w, lane.h] };
    const columns = new Set();
    for (let p = 0; p < lane.data.length; p++) if (lane.data[p] !== old.data[p]) columns.add(Math.floor(p / 4) % lane.w);
    return columns.size ? { lane: i, columns: [...columns].sort((a, b) => a - b).slice(0, 12), count: columns.size } : null;
  }).filter(Boolean);`;

test('the lanes after zooms and pans show what a fresh paint of the same view shows, to the last pixel', async () => {
  const file = path.join(runFolder('qs-paint-'), 'busy.opn');
  writeFileSync(file, busyPattern());
  const ed = await openEditor();
  try {
    const { driver } = ed;
    const keep = (name) => driver.executeScript(KEEP, name);
    const differ = (a, b) => driver.executeScript(DIFFER, a, b);
    const frames = (n = 2) => driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
      let left = ${n};
      const tick = () => (--left > 0 ? requestAnimationFrame(tick) : done());
      requestAnimationFrame(tick);`);
    // Painted and at rest: the view has rested (24 frames after its last move, when the lanes
    // are painted again in full, lib/view/motion.ts), and two looks a couple of frames apart
    // agree. The last is kept as `name`.
    const settled = (name) => until(async () => {
      await frames(30);
      await keep('look');
      await frames();
      await keep(name);
      return (await differ('look', name)).length === 0;
    }, 'the lanes are at rest');
    const laneWidth = () => driver.executeScript(
      'return document.querySelector(\'[data-testid="track-lane"]\').getBoundingClientRect().width');

    ed.app.answer(`open:${file}`);
    await ed.menu('file', 'Open File');
    await until(async () => (await ed.blocks()).length > 0, 'the pattern is shown');
    const width = await laneWidth();
    const canvasWidth = await driver.executeScript('return document.querySelector(\'[data-testid="lane-canvas"]\').width');
    // The case that matters: a lane whose last device column the view's edge cuts.
    assert.ok(!Number.isInteger(width) && canvasWidth === Math.ceil(width), `${width} px on ${canvasWidth}`);

    const lane = await ed.lane(0);
    const right = await screenPoint(driver, lane, { from: 'right', dx: -30 });
    const middle = await screenPoint(driver, lane);
    const left = await screenPoint(driver, lane, { from: 'left', dx: 30 });
    const steps = [
      ['zoom in at the right', () => wheelAt(right, true, ['ctrl'])],
      ['pan later', () => wheelAt(middle, false, ['shift'])],
      ['pan later', () => wheelAt(right, false, ['shift'])],
      ['zoom out at the left', () => wheelAt(left, false, ['ctrl'])],
      ['pan earlier', () => wheelAt(middle, true, ['shift'])],
      ['zoom out at the right', () => wheelAt(right, false, ['ctrl'])],
      ['zoom in in the middle', () => wheelAt(middle, true, ['ctrl'])],
      ['pan later', () => wheelAt(right, false, ['shift'])],
      ['zoom in at the left', () => wheelAt(left, true, ['ctrl'])],
      ['pan earlier', () => wheelAt(left, true, ['shift'])],
    ];
    const stale = [];
    for (const [i, [what, step]] of steps.entries()) {
      const view = await ed.blocks();
      step();
      await until(async () => JSON.stringify(await ed.blocks()) !== JSON.stringify(view), `${what} moves the blocks`);
      await settled('stepped');
      // A fresh paint of the same view: the window made wider and back gives the lanes' canvases
      // new sizes, which clears them whole, and then paints every pixel anew.
      await resizeWindow(driver, 1300, 600);
      await until(async () => (await laneWidth()) !== width, 'the lanes are wider');
      await frames();
      await resizeWindow(driver, 1250, 600);
      await until(async () => (await laneWidth()) === width, 'the lanes are as wide as before');
      await settled('fresh');
      const differs = await differ('stepped', 'fresh');
      if (differs.length > 0) stale.push({ step: i + 1, what, differs });
    }
    assert.deepEqual(stale, []);
  } finally {
    await ed.stop();
  }
});
