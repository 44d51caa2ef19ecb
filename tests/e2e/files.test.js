// Opening and saving pattern files on the real program, with the dialogs
// answered by script: the bytes on disk and the window title.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, copyFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { startApp, x11Window, sleep } from './lib/app.js';
import { runFolder } from './lib/temp.js';

const fixture = path.resolve('../file/fixtures/valid-canonical.opn');

async function titleBecomes(expected) {
  for (let i = 0; i < 100; i++) {
    try {
      x11Window(expected);
      return true;
    } catch {
      await sleep(50);
    }
  }
  return false;
}

test('a file opened through the open dialog and saved under a new name keeps its bytes', async () => {
  const dir = runFolder('qs-files-');
  const source = path.join(dir, 'source.opn');
  copyFileSync(fixture, source);
  const target = path.join(dir, 'copy.opn');
  const app = await startApp();
  try {
    app.answer(`open:${source}`);
    const loaded = await app.invoke('plugin:file|load_file');
    assert.ok(loaded.ok, JSON.stringify(loaded));
    assert.deepEqual(loaded.ok.file, { fileName: 'source.opn', parent: dir });
    assert.ok(await titleBecomes('Studio - source\\.opn'));

    app.answer(`save:${target}`);
    const saved = await app.invoke('plugin:file|save_file', {
      pattern: loaded.ok.pattern,
      file: loaded.ok.file,
      forceAsk: true,
    });
    assert.deepEqual(saved, { ok: { fileName: 'copy.opn', parent: dir } });
    assert.equal(readFileSync(target, 'utf8'), readFileSync(source, 'utf8'));
    // The window title follows with the interface's next "unsaved" event.
    await app.driver.executeAsyncScript(
      'const done = arguments[arguments.length - 1]; window.__qs.emit("unsaved", false).then(done);',
    );
    assert.ok(await titleBecomes('Studio - copy\.opn'));
    assert.deepEqual(app.asked().map((d) => d.dialog), ['open', 'save']);
  } finally {
    await app.stop();
  }
});

test('names beyond ASCII reach the page as they are in the file, and are saved back byte for byte', async () => {
  const dir = runFolder('qs-files-');
  const name = 'Été 振動 🎵 "q" \\ \u00ff';
  const text = readFileSync(fixture, 'utf8').replace('"name":"Haptic 1"', `"name":${JSON.stringify(name)}`);
  assert.notEqual(text, readFileSync(fixture, 'utf8'));
  const source = path.join(dir, 'sourcé 振.opn');
  writeFileSync(source, text);
  const target = path.join(dir, 'copy.opn');
  const app = await startApp();
  try {
    app.answer(`open:${source}`);
    const loaded = await app.invoke('plugin:file|load_file');
    assert.ok(loaded.ok, JSON.stringify(loaded));
    assert.deepEqual(loaded.ok.file, { fileName: 'sourcé 振.opn', parent: dir });
    assert.equal(loaded.ok.pattern.tracks[0].name, name);
    // The numbers are the 32-bit values of the file, widened.
    assert.equal(loaded.ok.pattern.tracks[0].samples[0].maxDuration, Math.fround(1.8639423));
    app.answer(`save:${target}`);
    const saved = await app.invoke('plugin:file|save_file', {
      pattern: loaded.ok.pattern,
      file: loaded.ok.file,
      forceAsk: true,
    });
    assert.ok(saved.ok, JSON.stringify(saved));
    assert.equal(readFileSync(target, 'utf8'), text);
  } finally {
    await app.stop();
  }
});

test('a cancelled open dialog answers NoFile and changes nothing', async () => {
  const app = await startApp();
  try {
    app.answer('cancel');
    assert.deepEqual(await app.invoke('plugin:file|load_file'), { error: 'NoFile' });
    x11Window('Studio');
  } finally {
    await app.stop();
  }
});
