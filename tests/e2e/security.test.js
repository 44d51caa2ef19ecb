// The page's boundary on the real program: the security policy, and the
// bridge answering the top frame of the main view alone. Frames of the page
// post to the same message handler as the top frame; each gets the refusal a
// foreign view gets, whatever it asks.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { By } from 'selenium-webdriver';
import { startApp } from './lib/app.js';

const refusal = "refused: not the application's page";

let app;
before(async () => {
  app = await startApp();
});
after(async () => {
  await app?.stop();
});

// Posts straight to the view's handler, as code in any frame can.
const postScript = `
  const done = arguments[arguments.length - 1];
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.qs;
  if (!handler) return done({ none: true });
  const answers = [];
  const messages = arguments[0];
  (async () => {
    for (const m of messages) {
      try {
        answers.push({ ok: await handler.postMessage(m) });
      } catch (e) {
        answers.push({ error: String(e && e.message !== undefined ? e.message : e) });
      }
    }
    done({ answers, bridge: typeof window.__qs, origin: String(window.origin) });
  })();
`;

// What a frame tries: a token, a device question, an event, and garbage.
const probes = [
  JSON.stringify({ kind: 'invoke', name: 'plugin:authentication|get_token', args: {} }),
  JSON.stringify({ kind: 'invoke', name: 'can_use_usb', args: {} }),
  JSON.stringify({ kind: 'emit', event: 'unsaved', payload: true }),
  JSON.stringify({ kind: 'invoke', name: 'can_use_usb', args: {}, key: '00000000000000000000000000000000' }),
  'not json',
];

test('the top frame itself is refused when it posts without its bridge', async () => {
  const got = await app.driver.executeAsyncScript(postScript, probes);
  assert.deepEqual(got.answers, probes.map(() => ({ error: refusal })));
  assert.deepEqual(await app.invoke('can_use_usb'), { ok: true });
});

test('the policy forbids frames, and a sandboxed frame of the page, a srcdoc frame and an about:blank frame are refused', async () => {
  const { driver } = app;
  const blocked = await driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const violations = [];
    // Done at the first refusal of a frame by the policy.
    document.addEventListener('securitypolicyviolation', (e) => {
      violations.push({ directive: e.violatedDirective, policy: e.originalPolicy });
      if (e.violatedDirective.startsWith('frame-src')) done(violations);
    });
    const add = (id, set) => {
      const f = document.createElement('iframe');
      f.id = id;
      set(f);
      document.body.appendChild(f);
    };
    add('probe-sandboxed', (f) => { f.setAttribute('sandbox', 'allow-scripts'); f.src = 'index.html'; });
    add('probe-srcdoc', (f) => { f.srcdoc = '<p>srcdoc</p>'; });
    add('probe-blank', (f) => { f.src = 'about:blank'; });
  `);
  // The policy itself keeps the page's own address out of a frame; it also
  // forbids a base address and form posts.
  const violation = blocked.find((v) => v.directive.startsWith('frame-src'));
  assert.ok(violation, `violations: ${JSON.stringify(blocked)}`);
  const directives = violation.policy.split(';').map((d) => d.trim());
  for (const d of ["frame-src 'none'", "base-uri 'none'", "form-action 'none'", "default-src 'self'"])
    assert.ok(directives.includes(d), `${d} in ${violation.policy}`);

  const seen = {};
  for (const id of ['probe-sandboxed', 'probe-srcdoc', 'probe-blank']) {
    await driver.switchTo().frame(await driver.findElement(By.id(id)));
    try {
      seen[id] = await driver.executeAsyncScript(postScript, probes);
    } finally {
      await driver.switchTo().defaultContent();
    }
  }
  for (const [id, got] of Object.entries(seen)) {
    assert.equal(got.none, undefined, `${id} reaches the handler, so the check is what refuses it`);
    assert.deepEqual(got.answers, probes.map(() => ({ error: refusal })), id);
    assert.equal(got.bridge, 'undefined', `${id} has no bridge of its own`);
  }
  assert.equal(seen['probe-sandboxed'].origin, 'null');
  // Nothing a frame sent reached the back end's state; the top frame still works.
  assert.deepEqual(await app.invoke('can_use_usb'), { ok: true });
  await driver.executeScript(`for (const f of document.querySelectorAll('iframe[id^=probe-]')) f.remove();`);
});

test('hooks of the page never see the bridge key, and a frame posting what they saw is refused', async () => {
  const { driver } = app;
  const seen = await driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const texts = new Set();
    const note = (v, depth = 0) => {
      if (typeof v === 'string') texts.add(v);
      else if (v && typeof v === 'object' && depth < 4)
        for (const k of Reflect.ownKeys(v)) {
          texts.add(String(k));
          try { note(v[k], depth + 1); } catch {}
        }
    };
    // The source texts of the functions the page can reach: the bridge's own, and those a
    // hook or a listener finds by climbing its callers.
    const sources = [];
    const climb = (f) => {
      for (let c = f, i = 0; i < 4; i++) {
        try { c = c.caller; } catch { break; }
        if (typeof c !== 'function') break;
        sources.push(String(c));
      }
    };
    for (const name of Object.keys(window.__qs)) sources.push(String(window.__qs[name]));
    const heard = window.__qs.listen('probe', function listener() { climb(listener); });
    window.__qs.__dispatch('probe', null);
    window.__qs.unlisten(heard);
    const restore = [];
    const hook = (target, name, descriptor) => {
      const before = Object.getOwnPropertyDescriptor(target, name);
      Object.defineProperty(target, name, { configurable: true, ...descriptor });
      restore.push(() => (before ? Object.defineProperty(target, name, before) : delete target[name]));
    };
    const stringify = JSON.stringify;
    const join = Array.prototype.join;
    const concat = String.prototype.concat;
    // Every object turned into text shows itself to toJSON; setters and
    // getters on the prototype see assignments and reads of such names.
    hook(Object.prototype, 'toJSON', { writable: true, value: function toJSON() { climb(toJSON); note(this); return this; } });
    for (const name of ['key', 'message', 'kind'])
      hook(Object.prototype, name, { get() { texts.add('read ' + name); }, set(v) { note(v); } });
    hook(JSON, 'stringify', { writable: true, value: function (...a) { note(a); return stringify.apply(this, a); } });
    hook(Array.prototype, 'join', { writable: true, value: function (...a) { note(this); return join.apply(this, a); } });
    hook(String.prototype, 'concat', { writable: true, value: function (...a) { note(a); return concat.apply(this, a); } });
    // A request's address, options and headers.
    const pageFetch = window.fetch;
    hook(window, 'fetch', { writable: true, value: function (...a) { note(a); return pageFetch.apply(this, a); } });
    for (const name of ['append', 'set']) {
      const original = Headers.prototype[name];
      hook(Headers.prototype, name, { writable: true, value: function (...a) { note(a); return original.apply(this, a); } });
    }
    for (const name of ['headers', 'body', 'method'])
      hook(Object.prototype, name, { get() { texts.add('read ' + name); }, set(v) { note(v); } });
    // A long text goes beside the message, a very long one ahead of it as a request's body;
    // the hooks see them, never the key.
    window.__qs.invoke('can_use_usb', { probe: [1, 'two'], long: 'x'.repeat(5000) })
      .then(() => window.__qs.invoke('can_use_usb', { probe: [3, 'four'], long: 'y'.repeat(300000) }))
      .then((answer) => window.__qs.emit('unsaved', false).then(() => answer))
      .then(
      (answer) => { for (const r of restore.reverse()) r(); done({ answer, texts: [...texts], sources }); },
      (error) => { for (const r of restore.reverse()) r(); done({ error: String(error), texts: [...texts], sources }); });
  `);
  assert.equal(seen.answer, true, `the bridge works under the hooks: ${JSON.stringify(seen)}`);
  assert.ok(seen.texts.includes('probe'), 'the hooks saw the message');
  const keyLike = seen.texts.filter((t) => /^[0-9a-f]{32}$/.test(t));
  assert.deepEqual(keyLike, [], 'a hook saw the key');
  assert.ok(seen.sources.length >= 5, 'the bridge\'s functions were read');
  const holding = seen.sources.filter((t) => /[0-9a-f]{32}/.test(t));
  assert.deepEqual(holding, [], 'the source text of a function the page reaches holds the key');

  // Whatever the hooks saw, a frame of the page that posts it as a key is refused.
  await driver.executeScript(`
    const f = document.createElement('iframe');
    f.id = 'probe-hooked';
    f.srcdoc = '<p>srcdoc</p>';
    document.body.appendChild(f);
  `);
  await driver.wait(async () => (await driver.executeScript(
    `const f = document.getElementById('probe-hooked'); return !!(f.contentDocument && f.contentDocument.readyState === 'complete');`)), 5000);
  const message = { kind: 'invoke', name: 'can_use_usb', args: {} };
  const posts = seen.texts.flatMap((t) => [JSON.stringify({ key: t, message }), JSON.stringify({ ...message, key: t })]);
  await driver.switchTo().frame(await driver.findElement(By.id('probe-hooked')));
  let got;
  try {
    got = await driver.executeAsyncScript(postScript, posts);
  } finally {
    await driver.switchTo().defaultContent();
  }
  assert.equal(got.none, undefined, 'the frame reaches the handler, so the check is what refuses it');
  assert.deepEqual(got.answers, posts.map(() => ({ error: refusal })));
  await driver.executeScript(`document.getElementById('probe-hooked').remove();`);
});
