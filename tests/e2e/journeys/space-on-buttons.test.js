// Space after a press on a transport button: the editor's Space plays or stops once, and the
// pressed button, which keeps the focus, is not pressed a second time by the key. The page counts
// the clicks the transport's buttons take; a key typed after Space marks when that count is whole,
// since the page handles key strokes in the order typed and a button clicks on Space's release.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openEditor, until, Key, ROOMY } from '../lib/editor.js';

const CONNECTED = 'ORVANTIS - CONNECTED';

test('Space after pressing play or repeat plays or stops once and leaves repeat as it was', async () => {
  const ed = await openEditor({ size: ROOMY, env: { ORV_SIM_DEVICES: '1001' } });
  try {
    await until(async () => (await ed.text('status-text')).trim() === CONNECTED, 'the vest connects by itself');
    await ed.doubleClick(await ed.libraryEffect('Jump 1'));
    await until(async () => (await ed.blocks()).length === 1, 'one sample');
    const play = await ed.find('transport-play');
    const repeat = await ed.find('transport-repeat');
    const label = () => play.getAttribute('aria-label');
    const repeated = () => repeat.getAttribute('aria-pressed');
    await ed.driver.executeScript(`
      window.__transportClicks = 0;
      window.__keysUp = [];
      window.addEventListener('click', (e) => {
        if (e.target.closest('[data-testid^="transport-"]')) window.__transportClicks += 1;
      }, true);
      window.addEventListener('keyup', (e) => window.__keysUp.push(e.key), true);`);
    const clicks = () => ed.driver.executeScript('return window.__transportClicks');
    // Space, then a key with no shortcut; once the page has seen that key go up, it has handled
    // all of Space, any click of the focused button with it.
    const spaceThenMarker = async () => {
      const before = await ed.driver.executeScript('return window.__keysUp.length');
      await ed.keys(Key.SPACE, 'x');
      await until(async () => (await ed.driver.executeScript('return window.__keysUp.slice(arguments[0])', before)).join() === ' ,x',
        'the page saw Space and the key after it');
    };

    await ed.click(play);
    await until(async () => (await label()) === 'Stop', 'playing after the press');
    assert.equal(await clicks(), 1);
    await spaceThenMarker();
    await until(async () => (await label()) === 'Play', 'Space stops');
    // Had the focused button taken the key as well, it would have clicked and played again.
    assert.equal(await clicks(), 1, 'Space clicked the play button');

    await ed.click(repeat);
    await until(async () => (await repeated()) === 'true', 'repeat on');
    assert.equal(await clicks(), 2);
    await spaceThenMarker();
    await until(async () => (await label()) === 'Stop', 'Space plays');
    assert.equal(await clicks(), 2, 'Space clicked the repeat button');
    assert.equal(await repeated(), 'true', 'Space left repeat as it was');
    await ed.keys(Key.SPACE);
    await until(async () => (await label()) === 'Play', 'Space stops');
  } finally {
    await ed.stop();
  }
});
