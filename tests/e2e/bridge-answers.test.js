// A long answer goes to the page by one of two roads: as the script-message reply, or, past
// the reply's bound (8 MiB of the answer's text), parked under an id that the bridge script
// fetches once from the program's scheme. An open's answer of exactly the bound and one of a
// byte more both reach the page whole. (The page cannot see which road an answer took: this
// web view keeps no resource timing for the scheme. That an answer is handed out once, to the
// bridge script's key alone, is held by the bridge's own tests and by the refused fetches of
// bridge-bodies.test.js.)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startApp } from './lib/app.js';

const bound = 8 * 1024 * 1024;
const dir = mkdtempSync(path.join(os.tmpdir(), 'qs-answers-'));
// A pattern of no samples whose description alone makes its answer long. Its answer's text is
// then exactly {"ok": the value as JSON.stringify writes it}: ASCII strings and one number
// whose shortest digits are the float's.
const file = path.join(dir, 'long.opn');
const write = (description) =>
  writeFileSync(file, JSON.stringify({ tracks: [], description, author: '', duration: 1.5, gui: null }));

let app;
before(async () => {
  app = await startApp();
  await app.driver.manage().setTimeouts({ script: 120000 });
});
after(async () => {
  await app?.stop();
  rmSync(dir, { recursive: true, force: true });
});

// Opens the file through the command, and tells what reached the page: the answer's text
// length as the back end wrote it, and the description's length and ends.
async function open() {
  app.answer(`open:${file}`);
  return app.driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    window.__qs.invoke('plugin:file|load_file', {}).then(
      (v) => done({
        text: ('{"ok":' + JSON.stringify(v) + '}').length,
        description: v.pattern.description.length,
        ends: v.pattern.description.slice(0, 3) + v.pattern.description.slice(-3),
        duration: v.pattern.duration,
        file: JSON.stringify(v.file).includes('long.opn'),
      }),
      (e) => done({ error: e }));`);
}

test('an answer of the reply bound and one a byte longer both arrive whole', async () => {
  write('x');
  const small = await open();
  assert.equal(small.error, undefined, JSON.stringify(small.error));
  // Everything of the answer but the description.
  const rest = small.text - 1;
  for (const length of [bound - rest, bound - rest + 1]) {
    const description = 'a' + 'b'.repeat(length - 2) + 'z';
    write(description);
    const got = await open();
    assert.equal(got.error, undefined, JSON.stringify(got.error));
    assert.equal(got.text, rest + length, 'the answer is of the length aimed at');
    assert.deepEqual(
      { description: got.description, ends: got.ends, duration: got.duration, file: got.file },
      { description: length, ends: 'abbbbz', duration: 1.5, file: true },
      `an answer of ${rest + length} bytes`,
    );
  }
});
