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
    document.addEventListener('securitypolicyviolation', (e) =>
      violations.push({ directive: e.violatedDirective, policy: e.originalPolicy }));
    const add = (id, set) => {
      const f = document.createElement('iframe');
      f.id = id;
      set(f);
      document.body.appendChild(f);
    };
    add('probe-sandboxed', (f) => { f.setAttribute('sandbox', 'allow-scripts'); f.src = 'index.html'; });
    add('probe-srcdoc', (f) => { f.srcdoc = '<p>srcdoc</p>'; });
    add('probe-blank', (f) => { f.src = 'about:blank'; });
    setTimeout(() => done(violations), 500);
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
