// The long texts of an invoke travel ahead of its message as bodies posted to the
// program's own scheme, with the view's key. A body posted by a frame of the page
// (which has no key), by a frame of another origin or by the page's own scripts gets
// nothing, and a message naming it plays nothing on the vest and stages nothing. (That a body serves one
// invoke once, and no other, is held by the bridge's own tests: nothing on a page has
// the key to try it.)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { By } from 'selenium-webdriver';
import { startApp } from './lib/app.js';
import { vestFrames } from './lib/editor.js';
import { runFolder } from './lib/temp.js';

const simDir = path.join(process.env.QS_BUILD_DIR, 'SDK', 'sim', 'hidapi-sim');
const refusal = "refused: not the application's page";
const log = path.join(runFolder('qs-bodies-'), 'frames.jsonl');

// A pattern whose text is long enough to travel as a body.
function patternText() {
  const samples = Array.from({ length: 24 }, (_, g) => ({
    timestamp: Math.round(g * 350) / 1000,
    signalIndex: 14,
    speed: 1,
    repeatCount: 1,
    preDelay: 0,
    postDelay: 0,
    maxDuration: 0.3,
    repeatSpat: false,
    spatKeyframes: [{ timestamp: 0, weights: Array.from({ length: 20 }, (_, a) => (g * 7 + a * 13) % 101) }],
    volumeKeyframes: [{ timestamp: 0, volume: 100 }],
    startCrop: 0,
    stopCrop: 0,
  }));
  // A text this long goes as a body, not beside the message.
  const description = 'a long pattern '.repeat(20000);
  return JSON.stringify({ tracks: [{ name: 'one', volume: 100, samples }], description, author: '', duration: 8.35, gui: null });
}
const text = patternText();
const plays = () => vestFrames(log).filter((f) => f.code === 0x01);

let app;
before(async () => {
  app = await startApp({ env: { LD_LIBRARY_PATH: simDir, ORV_SIM_DEVICES: '1001', ORV_SIM_LOG: log } });
  const connected = await app.invoke('plugin:sdk|connect_to_device', { device: null });
  assert.ok(connected.ok, JSON.stringify(connected));
});
after(async () => {
  await app?.stop();
});

// What a frame can do without the key: post a body as the bridge script does (with no key,
// with a guessed one, or under a given id), then post a message that names it.
const attackScript = `
  const [text, ids, command, done] = [arguments[0], arguments[1], arguments[2], arguments[arguments.length - 1]];
  const violations = [];
  document.addEventListener('securitypolicyviolation', (e) => violations.push(e.violatedDirective));
  const guessed = '0123456789abcdef0123456789abcdef';
  const post = async (id, key) => {
    const headers = { 'X-Qs-Command': command, 'X-Qs-Argument': 'pattern' };
    if (key) headers['X-Qs-Key'] = key;
    try {
      const r = await fetch('quelvari://app/bridge/body/' + id, { method: 'POST', headers, body: text });
      return 'answered ' + r.status;
    } catch (e) {
      return 'failed';
    }
  };
  (async () => {
    const bodies = [];
    for (const id of ids) {
      bodies.push(await post(id, null));
      bodies.push(await post(id, guessed));
      // A long answer waits under an id of its own for the bridge script alone.
      bodies.push(await fetch('quelvari://app/bridge/answer/' + id, { headers: { 'X-Qs-Key': guessed } })
        .then((r) => 'answered ' + r.status, () => 'failed'));
    }
    const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.qs;
    let message = 'no handler';
    if (handler) {
      const args = command === 'plugin:sdk|play' ? { start: 0 } : {};
      const envelope = JSON.stringify({ key: guessed, message: { kind: 'invoke', name: command, args },
        lifted: ['pattern'], bodies: [ids[0]] });
      message = await handler.postMessage(envelope).then((v) => 'answered ' + v, (e) => String(e && e.message));
    }
    done({ bodies, message, violations, origin: String(window.origin) });
  })();
`;

const ids = ['a'.repeat(32), 'b'.repeat(32)];
const PLAY = 'plugin:sdk|play';
const STAGE = 'plugin:sdk|stage';

async function inFrame(id, sandboxed, command) {
  const { driver } = app;
  await driver.executeScript(
    `const f = document.createElement('iframe');
     f.id = arguments[0];
     if (arguments[1]) f.setAttribute('sandbox', 'allow-scripts');
     f.srcdoc = '<p>frame</p>';
     document.body.appendChild(f);`,
    id,
    sandboxed,
  );
  await driver.wait(async () => {
    const frames = await driver.findElements(By.id(id));
    return frames.length > 0;
  }, 5000);
  await driver.switchTo().frame(await driver.findElement(By.id(id)));
  try {
    await driver.wait(async () => (await driver.executeScript('return document.readyState')) === 'complete', 5000);
    return await driver.executeAsyncScript(attackScript, text, ids, command);
  } finally {
    await driver.switchTo().defaultContent();
    await driver.executeScript('document.getElementById(arguments[0]).remove()', id);
  }
}

test('a key-less frame, a frame of another origin and the page itself get nothing for a body, and nothing plays or is staged', async (t) => {
  if (!existsSync(simDir)) return t.skip('the simulated vest was not built');
  for (const command of [PLAY, STAGE]) {
    const frame = await inFrame('probe-keyless', false, command);
    const foreign = await inFrame('probe-foreign', true, command);
    const page = await app.driver.executeAsyncScript(attackScript, text, ids, command);
    assert.equal(foreign.origin, 'null', 'the sandboxed frame is of another origin');
    for (const [who, got] of Object.entries({ frame, foreign, page })) {
      assert.deepEqual(got.bodies, ids.flatMap(() => ['failed', 'failed', 'failed']), `${command}: ${who}`);
      assert.deepEqual(got.violations, [], `${command}: ${who}: the policy let the request through, so the scheme refused it`);
      assert.equal(got.message, refusal, `${command}: ${who}`);
    }
  }
  // This page stages nothing of its own (no editor): the first token would be 1.
  assert.deepEqual(await app.invoke(PLAY, { staged: 1, start: 0 }), { error: 'NotStaged' });
  assert.deepEqual(plays(), [], 'the vest received a play message');
});

test('the bridge carries its own body, and the page learns nothing to post one again with', async (t) => {
  if (!existsSync(simDir)) return t.skip('the simulated vest was not built');
  const { driver } = app;
  // The bridge's own play: its body is carried and played.
  const played = await app.invoke('plugin:sdk|play', { pattern: text, start: 0 });
  assert.ok('ok' in played, JSON.stringify(played));
  await driver.wait(async () => plays().length > 0, 10000, 'the vest plays');
  assert.ok('ok' in (await app.invoke('plugin:sdk|stop')));
  // Frames reach the vest in the order they were sent: what follows the stop is new.
  const STOP_ALL = 0x04;
  await driver.wait(async () => vestFrames(log).some((f) => f.code === STOP_ALL), 10000, 'the vest stops');
  const stopped = () => vestFrames(log).findLastIndex((f) => f.code === STOP_ALL);
  const afterStop = () => vestFrames(log).slice(stopped() + 1).filter((f) => f.code === 0x01);

  // The page learns nothing of the bridge's requests: no key, and no id to post a body
  // under again. What it can post after the play gets nothing, and plays nothing.
  const seen = await driver.executeScript(`return performance.getEntriesByType('resource').map((e) => e.name)`);
  assert.deepEqual(seen.filter((n) => n.includes('/bridge/')), []);
  const again = await driver.executeAsyncScript(attackScript, text, ids, PLAY);
  assert.deepEqual(again.bodies, ids.flatMap(() => ['failed', 'failed', 'failed']));
  assert.equal(again.message, refusal);
  assert.deepEqual(afterStop(), [], 'a play message followed');

  // The bridge itself still carries a body, to play or to stage.
  const more = await app.invoke('plugin:sdk|play', { pattern: text, start: 0 });
  assert.ok('ok' in more, JSON.stringify(more));
  await app.invoke('plugin:sdk|stop');
  const staged = await app.invoke(STAGE, { pattern: text });
  assert.equal(typeof staged.ok, 'number', JSON.stringify(staged));
  const byToken = await app.invoke(PLAY, { staged: staged.ok, start: 0 });
  assert.ok('ok' in byToken, JSON.stringify(byToken));
  await app.invoke('plugin:sdk|stop');
});
