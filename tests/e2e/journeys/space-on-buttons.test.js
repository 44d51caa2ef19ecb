// Space after a press on a transport button: the editor's Space plays or stops once, and the
// pressed button, which keeps the focus, is not pressed a second time by the key.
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

    await ed.click(play);
    await until(async () => (await label()) === 'Stop', 'playing after the press');
    await ed.keys(Key.SPACE);
    await until(async () => (await label()) === 'Play', 'Space stops');
    // Had the focused button taken the key as well, it would play again.
    await ed.driver.sleep(300);
    assert.equal(await label(), 'Play');

    await ed.click(repeat);
    await until(async () => (await repeated()) === 'true', 'repeat on');
    await ed.keys(Key.SPACE);
    await until(async () => (await label()) === 'Stop', 'Space plays');
    await ed.driver.sleep(300);
    assert.equal(await repeated(), 'true', 'Space left repeat as it was');
    await ed.keys(Key.SPACE);
    await until(async () => (await label()) === 'Play', 'Space stops');
  } finally {
    await ed.stop();
  }
});
