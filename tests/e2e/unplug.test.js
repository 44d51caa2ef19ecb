// Pulling the vest's cable while a pattern plays, in the signed-in program on the simulated
// vest: the status reads disconnected, the page says so once, Play is refused as not
// connected, and after plugging back in and connecting from the device panel playing works.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { closeSync, constants, existsSync, mkdtempSync, openSync, readFileSync, rmSync, writeSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { By } from 'selenium-webdriver';
import { noSignInService, startSignedIn } from './lib/account.js';
import { byTestId, press } from './lib/page.js';
import { until } from './lib/app.js';

const simDir = path.join(process.env.QS_BUILD_DIR, 'SDK', 'sim', 'hidapi-sim');
const UNPLUGGED = 'Disconnection occured. Check if everything is correctly plug';
const NOT_CONNECTED = 'Vest not connected';
const PLAY_MESSAGE = 0x01;


/** The simulated vest's cable: words written to its control FIFO (ORV_SIM_CONTROL). */
function cable(fifo) {
  const say = (word) => {
    // The program holds the FIFO open from its first device scan on: a write never blocks.
    const fd = openSync(fifo, constants.O_WRONLY | constants.O_NONBLOCK);
    try {
      writeSync(fd, `${word}\n`);
    } finally {
      closeSync(fd);
    }
  };
  return { unplug: () => say('unplug'), plugIn: () => say('plug') };
}

/** Play messages the vest has received so far, from its frame log. */
function playMessages(log) {
  if (!existsSync(log)) return 0;
  return readFileSync(log, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l)).filter((f) => f.code === PLAY_MESSAGE).length;
}

test('unplugging during playback: disconnected, told once, Play refused; reconnecting plays again', { skip: noSignInService || !existsSync(simDir) }, async () => {
  const dir = mkdtempSync(path.join(os.tmpdir(), 'qs-unplug-'));
  const fifo = path.join(dir, 'cable');
  const log = path.join(dir, 'frames.jsonl');
  execFileSync('mkfifo', [fifo]);
  const vest = cable(fifo);
  const app = await startSignedIn({ env: { LD_LIBRARY_PATH: simDir, ORV_SIM_CONTROL: fifo, ORV_SIM_LOG: log } });
  const { driver } = app;
  try {
    const status = await byTestId(driver, 'status-text');
    const statusIs = (text) => until(async () => (await status.getText()) === text);
    assert.ok(await statusIs('ORVANTIS - CONNECTED'), 'the simulated vest connects by itself');
    // Every toast that shows from now on, once each, however short it stays.
    await driver.executeScript(`
      window.__toastsShown = [];
      const seen = new WeakSet();
      const note = () => {
        for (const t of document.querySelectorAll('[data-testid="toast"]')) {
          if (seen.has(t)) continue;
          seen.add(t);
          window.__toastsShown.push(t.textContent.trim());
        }
      };
      new MutationObserver(note).observe(document.body, { childList: true, subtree: true, characterData: true });`);
    const shown = () => driver.executeScript('return window.__toastsShown');
    const count = async (text) => (await shown()).filter((t) => t === text).length;

    // A sample on the first track, played over and over.
    await press(driver, await byTestId(driver, 'category-header'));
    await driver.actions({ async: true }).move({ origin: await byTestId(driver, 'effect') }).doubleClick().perform();
    assert.ok(await until(async () => (await driver.findElements(By.css('[data-testid="sample-block"]'))).length === 1));
    await press(driver, await byTestId(driver, 'transport-repeat'));
    const play = await byTestId(driver, 'transport-play');
    const playLabel = () => play.getAttribute('aria-label');
    await press(driver, play);
    assert.ok(await until(async () => (await playLabel()) === 'Stop'));
    assert.ok(await until(async () => playMessages(log) > 0), 'no play message reached the vest');

    // The cable comes out while the pattern plays.
    vest.unplug();
    assert.ok(await statusIs('NO DEVICE CONNECTED'), `status reads "${await status.getText()}"`);
    assert.ok(await until(async () => (await count(UNPLUGGED)) >= 1), `toasts: ${JSON.stringify(await shown())}`);
    // The repeat's next round is refused as not connected; the transport still reads Stop (the
    // round was asked for) until the user presses it, and then a press of Play is refused too.
    assert.ok(await until(async () => (await count(NOT_CONNECTED)) >= 1, 20000), `toasts: ${JSON.stringify(await shown())}`);
    await press(driver, play);
    assert.ok(await until(async () => (await playLabel()) === 'Play'), 'Stop did not end playing');
    const refusedBefore = await count(NOT_CONNECTED);
    await press(driver, play);
    assert.ok(await until(async () => (await count(NOT_CONNECTED)) === refusedBefore + 1), `toasts: ${JSON.stringify(await shown())}`);
    assert.equal(await playLabel(), 'Play');

    // Plugged back in and connected from the device panel, it plays again.
    vest.plugIn();
    // The toasts stand over the status button until they go.
    assert.ok(await until(async () => (await driver.findElements(By.css('[data-testid="toast"]'))).length === 0));
    await press(driver, await byTestId(driver, 'status-button'));
    await press(driver, await byTestId(driver, 'device-row'));
    assert.ok(await statusIs('ORVANTIS - CONNECTED'), `status reads "${await status.getText()}"`);
    await press(driver, await byTestId(driver, 'device-panel-close'));
    const before = playMessages(log);
    await press(driver, play);
    assert.ok(await until(async () => (await playLabel()) === 'Stop'));
    assert.ok(await until(async () => playMessages(log) > before), 'no play message reached the vest after reconnecting');
    await press(driver, play);
    assert.ok(await until(async () => (await playLabel()) === 'Play'));

    // Told once, over the whole run.
    assert.equal(await count(UNPLUGGED), 1, `toasts: ${JSON.stringify(await shown())}`);
  } finally {
    await app.stop();
    rmSync(dir, { recursive: true, force: true });
  }
});
