// Faults of the editor that only the real page shows, checked in the signed-in program: typing
// in a text field never edits the document, the drag image does not flash on a press, no
// pointer shows beside the brush, long track names fit, the preview reads on the dark theme.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { existsSync } from 'node:fs';
import { noSignInService, startSignedIn } from './lib/account.js';
import { byTestId, press } from './lib/page.js';
import { until } from './lib/app.js';

const shots = path.join(process.env.QS_BUILD_DIR, 'e2e-screens');
function shoot(name) {
  mkdirSync(shots, { recursive: true });
  execFileSync('import', ['-window', 'root', path.join(shots, `${name}.png`)]);
}


const count = async (driver, id) => (await driver.findElements(By.css(`[data-testid="${id}"]`))).length;

/** Unfolds the first category and gives its first effect. */
async function firstEffect(driver) {
  if ((await count(driver, 'effect')) === 0) await press(driver, await byTestId(driver, 'category-header'));
  return byTestId(driver, 'effect');
}

test('typing in a text field keeps the document; the drag image and the pointer stay hidden', { skip: noSignInService }, async () => {
  const app = await startSignedIn();
  const { driver } = app;
  try {
    const effect = await firstEffect(driver);
    // A plain press shows no drag image at the pointer.
    await driver.actions({ async: true }).move({ origin: effect }).press().perform();
    const shown = await driver.executeScript(
      'return getComputedStyle(document.querySelector(\'[data-testid="drag-image"]\')).visibility');
    await driver.actions({ async: true }).release().perform();
    assert.equal(shown, 'hidden');
    // A double click adds the effect at 0 on the first track.
    await driver.actions({ async: true }).move({ origin: effect }).doubleClick().perform();
    assert.ok(await until(async () => (await count(driver, 'sample-block')) === 1));
    await press(driver, await byTestId(driver, 'sample-block'));
    // Typing in the library search, after a second press in it: the sample stays, nothing plays.
    const search = await byTestId(driver, 'library-search-input');
    await press(driver, search);
    await press(driver, search);
    await driver.actions({ async: true }).sendKeys('ak', Key.BACK_SPACE, Key.DELETE, ' ', 'k').perform();
    assert.equal(await search.getAttribute('value'), 'a k');
    assert.equal(await count(driver, 'sample-block'), 1);
    assert.equal(await (await byTestId(driver, 'transport-play')).getAttribute('aria-label'), 'Play');
    // The cursor at 0.5 s, typed in the transport (Backspace and K there only edit the text),
    // then a key added there with the keyframe toolbar; painting then hides every pointer.
    await press(driver, await byTestId(driver, 'sample-block'));
    await press(driver, await byTestId(driver, 'transport-time'));
    const time = await byTestId(driver, 'transport-time-field');
    await driver.actions({ async: true }).sendKeys(Key.END, Key.BACK_SPACE, Key.BACK_SPACE, '50k', Key.ENTER).perform();
    assert.equal(await time.getAttribute('value'), '00:00.50');
    await press(driver, await byTestId(driver, 'editor-strip'));
    assert.equal(await count(driver, 'sample-block'), 1);
    await press(driver, await byTestId(driver, 'add-remove-key'));
    assert.equal(await (await byTestId(driver, 'intensity-field')).getAttribute('type'), 'number');
    const dot = await driver.findElement(By.css('[data-testid="dot-4"]'));
    await driver.actions({ async: true }).move({ origin: dot }).press().move({ origin: dot, x: 2, y: 2 }).perform();
    const cursors = await driver.executeScript(
      'return [...document.querySelectorAll(\'[data-testid^="dot-"]\')].map((d) => getComputedStyle(d).cursor)');
    shoot('editor-painting');
    await driver.actions({ async: true }).release().perform();
    assert.deepEqual([...new Set(cursors)], ['none']);
  } finally {
    await app.stop();
  }
});

test('a long track name fits its field, and the preview reads on the dark theme', { skip: noSignInService }, async () => {
  const app = await startSignedIn();
  const { driver } = app;
  try {
    const name = await byTestId(driver, 'track-name');
    await driver.actions({ async: true }).move({ origin: name }).doubleClick().perform();
    await driver.actions({ async: true }).keyDown(Key.CONTROL).sendKeys('a').keyUp(Key.CONTROL).sendKeys('Rumble and heartbeat').perform();
    const fits = await driver.executeScript(
      'const f = arguments[0]; return [f.value, f.scrollWidth, f.clientWidth];', name);
    assert.equal(fits[0], 'Rumble and heartbeat');
    assert.ok(fits[1] <= fits[2], `the name needs ${fits[1]} px, its field is ${fits[2]} px`);
    // The preview: a dark zone list with light text, and its times apart.
    await press(driver, await firstEffect(driver));
    const look = await driver.executeScript(`
      const zone = getComputedStyle(document.querySelector('[data-testid="preview-zone"]'));
      const parts = [...document.querySelectorAll('[data-testid="preview-time"] > span')].map((s) => s.getBoundingClientRect());
      return { bg: zone.backgroundColor, fg: zone.color, gaps: parts.slice(1).map((r, i) => r.left - parts[i].right) };`);
    shoot('editor-preview');
    const channels = (rgb) => rgb.match(/\d+/g).slice(0, 3).map(Number);
    assert.ok(channels(look.bg).every((c) => c < 64), `zone list background ${look.bg}`);
    assert.ok(channels(look.fg).every((c) => c > 200), `zone list text ${look.fg}`);
    assert.equal(look.gaps.length, 2);
    for (const gap of look.gaps) assert.ok(gap >= 4, `the preview's times are ${gap} px apart`);
  } finally {
    await app.stop();
  }
});

const simDir = path.join(process.env.QS_BUILD_DIR, 'SDK', 'sim', 'hidapi-sim');
const UNPLUGGED = 'Disconnection occured. Check if everything is correctly plug';

test('disconnecting the vest from the device panel shows no unplugged warning', { skip: noSignInService || !existsSync(simDir) }, async () => {
  const app = await startSignedIn({ env: { LD_LIBRARY_PATH: simDir } });
  const { driver } = app;
  try {
    const status = await byTestId(driver, 'status-text');
    assert.ok(await until(async () => /connected/i.test(await status.getText()) && !/no device/i.test(await status.getText()), 10000),
      'the simulated vest connects by itself');
    // Every toast text shown from now on, however short it stays.
    await driver.executeScript(`
      window.__shownToasts = [];
      new MutationObserver(() => {
        for (const m of document.querySelectorAll('[data-testid="toast-message"]')) window.__shownToasts.push(m.textContent);
      }).observe(document.body, { childList: true, subtree: true, characterData: true });
      window.__statuses = [];
      window.__qs.listen('new_status', (r) => window.__statuses.push(r.payload));`);
    await press(driver, await byTestId(driver, 'status-button'));
    const row = await byTestId(driver, 'device-row');
    await press(driver, row);
    assert.ok(await until(async () => /no device connected/i.test(await status.getText()), 10000));
    // The vest's own "Disconnected" may follow the command's answer; it is the last status a
    // disconnection sends, and the page has shown any warning of it by the time it is seen here.
    assert.ok(await until(() => driver.executeScript('return window.__statuses.includes("Disconnected")')),
      'the vest reports itself disconnected');
    shoot('editor-disconnected');
    const shown = await driver.executeScript('return window.__shownToasts');
    assert.ok(!shown.includes(UNPLUGGED), `toasts: ${JSON.stringify(shown)}`);
  } finally {
    await app.stop();
  }
});
