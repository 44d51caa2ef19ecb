// The program's own file dialogs on the display (no scripted answers), answered with the real
// keyboard: Save as and Open File each accepted with Enter, and one dismissed with Escape. The
// program's log holds no GTK critical or warning from them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { openEditor, until, ROOMY } from './lib/editor.js';
import { noSignInService } from './lib/account.js';
import { runFolder } from './lib/temp.js';

const fixture = path.join(import.meta.dirname, 'journeys', 'fixtures', 'saved-by-the-editor.opn');

// Bounded: a dialog that never takes the focus fails the test instead of holding it.
const xdotool = (...args) => execFileSync('xdotool', args, { encoding: 'utf8', timeout: 10000 });

/** The id of the shown top-level window named `title`, once it shows. */
async function dialogWindow(title) {
  return until(() => {
    try {
      return xdotool('search', '--onlyvisible', '--name', `^${title}$`).trim().split('\n')[0];
    } catch {
      return undefined; // not shown yet: xdotool fails when nothing matches
    }
  }, `the "${title}" dialog shows`);
}

/** Whether no window named `title` is shown. */
function gone(title) {
  try {
    return xdotool('search', '--onlyvisible', '--name', `^${title}$`).trim() === '';
  } catch {
    return true;
  }
}

/**
 * Answers the dialog `title` from the keyboard as a person does: the path `file` typed (when
 * given; the save dialog's name field has the focus and its text is replaced, in the open
 * dialog a typed "/" opens the location field), then the key `finish`; the dialog closes. A
 * dialog takes Enter on a typed path only once it has read the path's folder, which it does in
 * the background, and ignores it before (on a loaded machine the open dialog's location field
 * did so too): there Enter is pressed again while the dialog stays (the field stays in sight,
 * so the key only ever reaches a shown field).
 */
async function answer(title, file, finish) {
  const id = await dialogWindow(title);
  xdotool('windowactivate', '--sync', id);
  if (file !== undefined) {
    if (title === 'Save File') xdotool('key', '--clearmodifiers', 'ctrl+a');
    xdotool('type', '--delay', '40', file); // a quick typist's pace
  }
  const tries = file !== undefined ? 10 : 1;
  for (let i = 0; i < tries && !gone(title); i++) {
    xdotool('key', '--clearmodifiers', finish);
    await until(() => gone(title), 'the dialog closes', tries === 1 ? 20000 : 2000).catch(() => false);
  }
  assert.ok(gone(title), `the "${title}" dialog stays after ${finish}`);
}

test('the file dialogs close with Enter and Escape without a GTK critical or warning in the log',
  { skip: noSignInService }, async () => {
    const dir = runFolder('qs-dialogs-');
    const log = path.join(dir, 'program.log');
    const ed = await openEditor({ size: ROOMY, realDialogs: true, log });
    try {
      const file = path.join(dir, 'kept.opn');
      await ed.menu('file', 'Save as');
      await answer('Save File', file, 'Return');
      await until(() => existsSync(file), 'the dialog\'s file is written');
      await until(async () => (await ed.text('file-title')).includes('kept.opn'), 'the title names the file');

      await ed.menu('file', 'Open File');
      await answer('Select File', undefined, 'Escape');

      // Each accepted open changes the title; the two files in turn, a few times.
      for (const opened of [fixture, file, fixture]) {
        await ed.menu('file', 'Open File');
        await answer('Select File', opened, 'Return');
        const name = path.basename(opened);
        await until(async () => (await ed.text('file-title')).includes(name), `the title names ${name}`);
      }
    } finally {
      await ed.stop();
    }
    const troubles = readFileSync(log, 'utf8').split('\n').filter((l) => /Gtk-(CRITICAL|WARNING)|GLib-GObject-CRITICAL/.test(l));
    assert.deepEqual(troubles, [], 'the dialogs left GTK complaints in the log');
  });
