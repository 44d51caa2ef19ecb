// The shell and the bridge, on the real program: the main window, commands
// and their answers, and events in both directions.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, x11Window, sleep } from './lib/app.js';

let app;
before(async () => {
  app = await startApp();
});
after(async () => {
  await app?.stop();
});

test('the main window starts frameless at 1250 by 600, titled "Studio"', async () => {
  const rect = await app.driver.manage().window().getRect();
  assert.equal(rect.width, 1250);
  assert.equal(rect.height, 600);
  const win = x11Window('Studio');
  assert.equal(win.width, 1250);
  assert.equal(win.height, 600);
  // Motif hints with decorations off: flags, functions, decorations = 0.
  assert.match(win.motifHints, /= 0x2, 0x0, 0x0/);
});

test('the page is served from the embedded assets with its security policy', async () => {
  const url = await app.driver.getCurrentUrl();
  assert.match(url, /^quelvari:\/\/app\//);
  const lang = await app.driver.executeScript('return document.documentElement.lang');
  assert.equal(lang, 'en');
  // default-src 'self' forbids inline scripts: one added by the page never runs. An inline
  // script that may run runs as it is added; the policy's refusal is reported after.
  const ran = await app.driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    window.inlineRan = false;
    document.addEventListener('securitypolicyviolation', (e) => {
      if (e.blockedURI === 'inline') done({ ran: window.inlineRan, directive: e.violatedDirective });
    });
    const s = document.createElement('script');
    s.textContent = 'window.inlineRan = true';
    document.head.appendChild(s);
    if (window.inlineRan) done({ ran: true });
  `);
  assert.equal(ran.ran, false);
  assert.match(ran.directive, /^script-src/);
});

test('an invoke reaches a command, and its answer, error value or refusal reaches the page', async () => {
  assert.deepEqual(await app.invoke('can_use_usb'), { ok: true });
  assert.deepEqual(await app.invoke('plugin:nowhere|x'), { error: 'plugin nowhere not found' });
  assert.deepEqual(await app.invoke('plugin:window|fly'), { error: 'command fly not found' });
  assert.deepEqual(await app.invoke('check_size'), { error: 'command check_size not found' });
});

test('an event emitted by the back end reaches the listeners of the page', async () => {
  // The back end passes each event the page emits to every page, in the order emitted: once a
  // second event is back, the first one has come as often as it will.
  const received = await app.driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const got = [];
    const id = window.__qs.listen('unsaved', (record) => got.push(record));
    const mark = window.__qs.listen('shell-test-mark', () => {
      window.__qs.unlisten(id);
      window.__qs.unlisten(mark);
      done(got);
    });
    window.__qs.emit('unsaved', false).then(() => window.__qs.emit('shell-test-mark', null));
  `);
  assert.deepEqual(received, [{ event: 'unsaved', payload: false }]);
});

test('the page opens no other window', async () => {
  const opened = await app.driver.executeScript('return window.open("https://example.invalid/") === null');
  assert.equal(opened, true);
  assert.equal((await app.driver.getAllWindowHandles()).length, 1);
});

test('the page cannot navigate the main view away from the application', async () => {
  await app.driver.executeScript('window.location.href = "https://example.invalid/"');
  await sleep(300);
  assert.match(await app.driver.getCurrentUrl(), /^quelvari:\/\/app\//);
});
