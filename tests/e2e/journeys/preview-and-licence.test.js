// Two things of the editor's sides, in the real program: the library's preview plays the
// pressed effect on the simulated vest (on the chosen zone only), its progress running while
// the transport stays stopped; Help > License shows the licence in the web view's document
// viewer, over a dimmed window, until a press outside it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { By } from 'selenium-webdriver';
import { openEditor, sdkLoads, until, vestFrames, byText, Key, ROOMY } from '../lib/editor.js';
import { runFolder } from '../lib/temp.js';

const JUMP_1 = 14;
// The actuators of the left zone.
const LEFT_ZONE = [0, 1, 2, 3, 4, 5, 6, 7, 16, 19];

test('the preview plays the pressed effect on the vest, on the chosen zone alone, and the transport stays stopped', async () => {
  const log = path.join(runFolder('qs-journey-'), 'frames.jsonl');
  const ed = await openEditor({ size: ROOMY, env: { ORV_SIM_DEVICES: '1001', ORV_SIM_LOG: log } });
  const { driver } = ed;
  try {
    await until(async () => (await ed.text('status-text')).trim() === 'ORVANTIS - CONNECTED', 'the vest connects');
    assert.equal((await ed.text('preview-name')).trim(), '---');
    // Pressing an effect makes it the preview's; the zone list shows "Front" until one is picked.
    await ed.click(await ed.libraryEffect('Jump 1'));
    await until(async () => (await ed.text('preview-name')).trim() === 'Jump 1', 'the preview names the effect');
    await driver.findElement(By.css('[data-testid="preview-zone"] option[value="Left"]')).click();
    const loadsBefore = sdkLoads(ed.app.home).length;
    const framesBefore = vestFrames(log).length;
    await ed.click(await ed.find('preview-play'));

    // What the SDK loaded: one track, the effect at 0 s, 100 on the left zone and 0 elsewhere.
    const loaded = await until(() => sdkLoads(ed.app.home).slice(loadsBefore)[0], 'the preview reaches the SDK');
    assert.equal(loaded.tracks.length, 1, JSON.stringify(loaded));
    const [sample] = loaded.tracks[0].samples;
    assert.deepEqual([sample.signalIndex, sample.timestamp, sample.speed, sample.repeatCount], [JUMP_1, 0, 1, 1]);
    assert.deepEqual(sample.spatKeyframes[0].weights, Array.from({ length: 20 }, (_, i) => (LEFT_ZONE.includes(i) ? 100 : 0)));
    // What the vest received: the play message of that signal.
    await until(() => vestFrames(log).slice(framesBefore).some((f) => f.code === 0x01 && parseInt(f.frame.slice(6, 8), 16) === JUMP_1),
      'the vest receives the effect');
    // Its progress runs; the transport stays stopped.
    await until(async () => (await ed.findAll('preview-progress-bar')).length === 1, 'the progress bar runs');
    assert.equal(await (await ed.find('transport-play')).getAttribute('aria-label'), 'Play');
    assert.equal((await ed.findAll('playhead')).length, 0);
    // The effect ends: the back end's "stop" ends the preview.
    await until(async () => (await ed.findAll('preview-progress-bar')).length === 0, 'the preview ends with the effect');
    assert.equal(await (await ed.find('preview-play')).getAttribute('aria-label'), 'Play');
    await ed.screenshot('journey-preview');
  } finally {
    await ed.stop();
  }
});

/** Mean brightness (0..1) and its spread over a rectangle {x, y, width, height} of a screenshot. */
function brightness(file, r) {
  const crop = `${Math.round(r.width)}x${Math.round(r.height)}+${Math.round(r.x)}+${Math.round(r.y)}`;
  const out = execFileSync('convert', [file, '-crop', crop, '-colorspace', 'Gray', '-format', '%[fx:mean] %[fx:standard_deviation]', 'info:'],
    { encoding: 'utf8' });
  const [mean, spread] = out.trim().split(' ').map(Number);
  return { mean, spread };
}

test('Help > License shows the licence\'s pages in the document viewer, greys its menu entry, and a press outside closes it', async () => {
  const ed = await openEditor({ size: ROOMY });
  const { driver } = ed;
  try {
    await ed.menu('help', 'License');
    const viewer = await until(async () => (await ed.findAll('license-viewer'))[0], 'the licence viewer');
    assert.equal(await viewer.getAttribute('type'), 'application/pdf');
    assert.equal(await viewer.getAttribute('title'), 'License');
    // 66 % of the window wide, as high as the window less 15 rem.
    const [W, H] = await driver.executeScript('return [window.innerWidth, window.innerHeight]');
    const box = await viewer.getRect();
    assert.ok(Math.abs(box.width - 0.66 * W) <= 1 && Math.abs(box.height - (H - 15 * 16)) <= 1, JSON.stringify({ box, W, H }));
    // The document behind it is the licence itself.
    const served = await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
      fetch(arguments[0].data).then(async (r) => done([r.status, r.headers.get('content-type'), new TextDecoder().decode((await r.arrayBuffer()).slice(0, 5))]),
        (e) => done(String(e)));`, viewer);
    assert.deepEqual(served, [200, 'application/pdf', '%PDF-']);
    // The viewer draws its pages: light paper with dark text, where the dim layer is grey and even.
    const dir = path.join(process.env.QS_BUILD_DIR, 'e2e-screenshots');
    const shot = path.join(dir, 'journey-licence.png');
    const page = await until(async () => {
      await ed.screenshot('journey-licence');
      const b = brightness(shot, { x: box.x + box.width * 0.25, y: box.y + box.height * 0.2, width: box.width * 0.5, height: box.height * 0.6 });
      return b.mean > 0.6 && b.spread > 0.05 && b;
    }, 'the licence pages are drawn');
    assert.ok(page.mean > 0.6, JSON.stringify(page));

    // While it shows, "License" in the help menu is greyed. The menu is opened from the
    // keyboard: a press on its button, outside the licence, would close the licence first.
    const help = await ed.find('menu-help');
    await help.sendKeys(Key.ENTER);
    const entry = await until(async () => (await driver.findElements(byText('License', 'menu-help-dropdown')))[0], 'the help menu');
    assert.equal(await driver.executeScript('return arguments[0].closest("button").getAttribute("aria-disabled")', entry), 'true');
    await help.sendKeys(Key.ENTER);
    await until(async () => (await ed.findAll('menu-help-dropdown')).length === 0, 'the menu closes');
    assert.equal((await ed.findAll('license-viewer')).length, 1);

    // A press inside the viewer keeps it; a press on the dim layer closes it.
    await driver.actions().move({ origin: viewer, x: 0, y: 0 }).click().perform();
    assert.equal((await ed.findAll('license-viewer')).length, 1);
    await driver.actions().move({ x: 10, y: H - 10 }).click().perform();
    await until(async () => (await ed.findAll('license-viewer')).length === 0, 'a press outside closes the licence');
  } finally {
    await ed.stop();
  }
});
