// The login pages in the real window at its smallest size (1250 by 600) and maximised on a
// 1920 by 1080 screen: every control lies inside the window and inside the panel that holds
// it, with nothing to scroll. In the editor, the standing warnings cover no control and take
// no press. A screenshot of each page is kept under the build folder.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { By, until as ready } from 'selenium-webdriver';
import { startApp, until } from './lib/app.js';
import { type } from './lib/page.js';
import { openEditor, until as untilShown } from './lib/editor.js';
import { layoutProblems, resizeWindow } from './lib/layout.js';
import { runFolder } from './lib/temp.js';
import { writeFileSync } from 'node:fs';

const shots = path.join(process.env.QS_BUILD_DIR, 'e2e-screens');


const byTestId = (id) => By.css(`[data-testid="${id}"]`);

// Controls of the panel whose rectangle leaves the window or the panel, and whether the panel
// would need scrolling.
function misplaced(driver) {
  return driver.executeScript(`
    const panel = document.querySelector('[data-testid="login-panel"]');
    const p = panel.getBoundingClientRect();
    const inside = (r, box) => r.left >= box.left - 0.5 && r.top >= box.top - 0.5 &&
      r.right <= box.right + 0.5 && r.bottom <= box.bottom + 0.5;
    const win = { left: 0, top: 0, right: window.innerWidth, bottom: window.innerHeight };
    const out = [];
    for (const el of panel.querySelectorAll('button, input, label, img, p')) {
      const r = el.getBoundingClientRect();
      if (r.width === 0 && r.height === 0) continue;
      if (!inside(r, win) || !inside(r, p)) out.push((el.dataset.testid || el.tagName) + ' ' + JSON.stringify([r.left, r.top, r.right, r.bottom]));
    }
    return { out, scrolls: panel.scrollHeight > panel.clientHeight + 1, panel: [p.width, p.height] };`);
}

// The whole virtual screen, taken from the X server (the driver's own screenshot does not
// answer with compositing off).
function shoot(name) {
  mkdirSync(shots, { recursive: true });
  execFileSync('import', ['-window', 'root', path.join(shots, `${name}.png`)]);
}

// Waits until the page is laid out as it will stay: its fonts and images in, then two frames,
// so that the layout of the last change has been drawn.
function settled(driver) {
  return driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const images = [...document.images].map((i) => i.decode().catch(() => {}));
    Promise.all([document.fonts.ready, ...images])
      .then(() => requestAnimationFrame(() => requestAnimationFrame(() => done())));`);
}

// Visits each login page by pressing its buttons and checks it.
async function visitAll(app, size) {
  const { driver } = app;
  const pages = [
    ['choice', async () => {}],
    ['email', async () => (await driver.findElement(byTestId('choice-email'))).click()],
    ['lost', async () => (await driver.findElement(byTestId('forgot-password'))).click()],
    ['creation', async () => {
      await (await driver.findElement(byTestId('login-back'))).click();
      await (await driver.wait(ready.elementLocated(byTestId('choice-create')), 5000)).click();
    }],
  ];
  for (const [name, go] of pages) {
    await go();
    await driver.wait(ready.elementLocated(byTestId(name === 'choice' ? 'login-choice' : name === 'email' ? 'email-form'
      : name === 'lost' ? 'email-input' : 'creation-form')), 5000);
    await settled(driver);
    const found = await misplaced(driver);
    shoot(`login-${name}-${size}`);
    assert.deepEqual(found.out, [], `${name} at ${size}: controls outside the window or panel`);
    assert.equal(found.scrolls, false, `${name} at ${size}: the panel scrolls (${found.panel})`);
  }
}

test('every login page fits the window at 1250x600 and maximised at 1920x1080', async () => {
  const app = await startApp();
  try {
    const { driver } = app;
    await driver.wait(ready.elementLocated(byTestId('login-choice')), 10000);
    const size = await driver.executeScript('return [window.innerWidth, window.innerHeight]');
    assert.deepEqual(size, [1250, 600]);
    await visitAll(app, '1250x600');
    await (await driver.findElement(byTestId('login-back'))).click();
    await app.invoke('plugin:window|maximize');
    assert.ok(await until(async () => (await driver.executeScript('return [window.innerWidth, window.innerHeight]')).join() === '1920,1080'));
    await visitAll(app, '1920x1080');
  } finally {
    await app.stop();
  }
});

// Odd tries type as the journeys do: a press on the field, then the keys (lib/page.js).
test('every letter typed into the login fields arrives, the first one included', async () => {
  const app = await startApp();
  try {
    const { driver } = app;
    for (let i = 0; i < 12; i++) {
      await (await driver.wait(ready.elementLocated(byTestId('choice-create')), 10000)).click();
      const email = await driver.wait(ready.elementLocated(byTestId('email-input')), 5000);
      const password = await driver.findElement(byTestId('password-input'));
      if (i % 2 === 0) {
        await email.sendKeys(`second${i}@example.com`);
        await password.sendKeys('longpassword');
      } else {
        await type(driver, email, `second${i}@example.com`);
        await type(driver, password, 'longpassword');
      }
      assert.equal(await email.getAttribute('value'), `second${i}@example.com`, `try ${i}`);
      assert.equal(await password.getAttribute('value'), 'longpassword', `try ${i}`);
      await (await driver.findElement(byTestId('login-back'))).click();
    }
  } finally {
    await app.stop();
  }
});

/**
 * A pattern that raises both standing warnings: six tracks whose samples sound at once, the
 * first with 15 keys and 8 envelope points.
 */
function warnedPattern(file) {
  const weights = Array(20).fill(100);
  const sample = (i) => ({
    timestamp: 0.1, signalIndex: 13, speed: 1.0, repeatCount: 1, preDelay: 0.0, postDelay: 0.0, maxDuration: 2.27275,
    repeatSpat: false, startCrop: 0.0, stopCrop: 0.0,
    spatKeyframes: i === 0 ? Array.from({ length: 15 }, (_, k) => ({ timestamp: k * 0.1, weights })) : [{ timestamp: 0.0, weights }],
    volumeKeyframes: i === 0 ? Array.from({ length: 8 }, (_, k) => ({ timestamp: k * 0.1 + 0.05, volume: 50 })) : [],
  });
  const tracks = Array.from({ length: 6 }, (_, i) => ({ name: `Haptic ${i + 1}`, volume: 100, samples: [sample(i)] }));
  const gui = { tracks: tracks.map((_, id) => ({ solo: false, muted: false, lock: false, id, color: null })) };
  writeFileSync(file, JSON.stringify({ tracks, description: '', author: '', duration: 2.37, gui }));
}

test('with both standing warnings up, from 1250x600 to 1920x1080 no control lies under them and the device status button opens the device panel', async () => {
  const ed = await openEditor();
  try {
    const { driver } = ed;
    const file = path.join(runFolder('qs-layout-'), 'warned.opn');
    warnedPattern(file);
    ed.app.answer(`open:${file}`);
    await ed.menu('file', 'Open File');
    await untilShown(async () => (await ed.findAll('overlap-warning')).length > 0 && (await ed.findAll('keys-warning')).length > 0,
      'both standing warnings');
    assert.equal((await ed.text('overlap-warning')).trim(), 'Limit of overlapping samples exceeded');
    assert.equal((await ed.text('keys-warning')).trim(), 'There is more than 20 keys on Heartbeat 2');
    for (const [width, height] of [[1250, 600], [1400, 720], [1920, 1080]]) {
      await resizeWindow(driver, width, height);
      // Risen into place: the toasts' motion over.
      await untilShown(() => driver.executeScript(`return [...document.querySelectorAll('[data-testid="toast"]')]
        .every((t) => getComputedStyle(t).opacity === '1' && t.getAnimations().length === 0)`), 'the warnings in place');
      await ed.screenshot(`layout-warnings-${width}x${height}`);
      const found = await layoutProblems(driver);
      assert.equal(found.toasts, 2, JSON.stringify(found));
      assert.deepEqual(found.problems, [], `${width}x${height}`);
      // The status button takes the press at its middle, and opens the device panel.
      const status = await ed.find('status-button');
      const atMiddle = await driver.executeScript(`const r = arguments[0].getBoundingClientRect();
        return arguments[0].contains(document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2));`, status);
      assert.equal(atMiddle, true, `${width}x${height}: the status button is under something`);
      await ed.click(status);
      await untilShown(async () => (await ed.findAll('device-panel')).length > 0, `${width}x${height}: the device panel opens`);
      await ed.click(await ed.find('device-panel-close'));
      await untilShown(async () => (await ed.findAll('device-panel')).length === 0, 'the device panel closes');
    }
  } finally {
    await ed.stop();
  }
});
