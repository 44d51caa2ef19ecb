// Malformed and refused pattern files opened through the File menu of the
// real program: each shows its error, and the document stays as it was.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { closeSync, mkdirSync, openSync, ftruncateSync, symlinkSync, copyFileSync, writeFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { By } from 'selenium-webdriver';
import { noSignInService, startSignedIn } from './lib/account.js';
import { byTestId, byText, press } from './lib/page.js';
import { runFolder } from './lib/temp.js';

const fixtures = path.resolve('../file/fixtures');
const MiB = 1024 * 1024;

/** A pattern file of `count` empty tracks, with the gui entries given (none: no gui). */
function tracksFile(file, count, gui, duration = '1.0') {
  const tracks = Array.from({ length: count }, () => '{"volume":100,"samples":[]}').join(',');
  const entries = gui && `{"tracks":[${gui.map((id) => `{"solo":false,"muted":false,"id":${id}}`).join(',')}]}`;
  writeFileSync(file, `{"tracks":[${tracks}],"duration":${duration},"gui":${entries ?? 'null'}}`);
  return file;
}

let app;
after(async () => {
  if (app) await app.stop();
});

async function openThroughMenu(driver, file) {
  app.answer(`open:${file}`);
  await press(driver, await byTestId(driver, 'menu-file'));
  await press(driver, await byText(driver, 'Open File'));
}

/** What a user sees of the document: the title and every track's name. */
async function documentShown(driver) {
  const title = await (await byTestId(driver, 'file-title')).getText();
  const names = await Promise.all(
    (await driver.findElements(By.css('[data-testid="track-name"]'))).map((e) => e.getAttribute('value')),
  );
  return { title, names };
}

/** The text of the first toast that shows up after `before` (ids of the toasts there were). */
async function newToast(driver, before) {
  let text;
  await driver.wait(async () => {
    for (const toast of await driver.findElements(By.css('[data-testid="toast-message"]'))) {
      if (!before.has(await toast.getId())) {
        text = (await toast.getAttribute('textContent')).trim();
        return true;
      }
    }
    return false;
  }, 20000, 'no toast showed');
  return text;
}

async function toastIds(driver) {
  return new Set(await Promise.all((await driver.findElements(By.css('[data-testid="toast-message"]'))).map((t) => t.getId())));
}

test('each malformed or refused file shows its error and leaves the document as it was', { skip: noSignInService }, async () => {
  const dir = runFolder('qs-bad-files-');
  const good = path.join(dir, 'good.opn');
  copyFileSync(path.join(fixtures, 'valid-canonical.opn'), good);
  mkdirSync(path.join(dir, 'folder.opn'));
  execFileSync('mkfifo', [path.join(dir, 'x.opn')]);
  symlinkSync('/dev/zero', path.join(dir, 'zero.opn'));
  const big = openSync(path.join(dir, 'big.opn'), 'w');
  ftruncateSync(big, 32 * MiB + 1);
  closeSync(big);

  app = await startSignedIn();
  const { driver } = app;
  await openThroughMenu(driver, good);
  await driver.wait(async () => (await documentShown(driver)).title === 'good.opn', 20000, 'the good file did not load');
  const loaded = await documentShown(driver);
  assert.ok(loaded.names.length >= 2, JSON.stringify(loaded));

  const cases = [
    ['index-unknown.opn', path.join(fixtures, 'index-unknown.opn'), 'Index unknown 204'],
    ['speed-too-high.opn', path.join(fixtures, 'speed-too-high.opn'), 'Speed 100 not between 0.01 and 100 for signalIndex 5'],
    ['not-a-pattern.opn', path.join(fixtures, 'not-a-pattern.opn'), 'invalid length 0, expected struct Pattern with 5 elements at line 1 column 2'],
    ['gui-id-beyond-i8.opn', path.join(fixtures, 'gui-id-beyond-i8.opn'), 'gui track 128 has no id and its position does not fit an i8'],
    ['a folder', path.join(dir, 'folder.opn'), 'Cannot open the file'],
    ['a FIFO', path.join(dir, 'x.opn'), 'Cannot open the file'],
    ['a link to /dev/zero', path.join(dir, 'zero.opn'), 'Cannot open the file'],
    ['a file beyond 32 MiB', path.join(dir, 'big.opn'), 'The file is larger than 32 MiB, more than any pattern holds'],
    ['8,000 tracks without gui', tracksFile(path.join(dir, 'many.opn'), 8000), 'Too many tracks: 8000, at most 256'],
    ['129 tracks without gui', tracksFile(path.join(dir, 'no-gui.opn'), 129), 'track 128 has no id and its position does not fit an i8'],
    ['ids that repeat', tracksFile(path.join(dir, 'zeros.opn'), 3, [0, 0, 0]), 'track 1 repeats the row id 0 of track 0'],
    ['a number beyond f32', tracksFile(path.join(dir, 'huge.opn'), 1, null, '1e39'),
      'invalid value: floating point `1e39`, expected f32 at line 1 column 56'],
  ];
  for (const [what, file, error] of cases) {
    const before = await toastIds(driver);
    await openThroughMenu(driver, file);
    assert.equal(await newToast(driver, before), error, what);
    assert.deepEqual(await documentShown(driver), loaded, what);
  }
  assert.equal(app.asked().filter((d) => d.dialog === 'open').length, cases.length + 1);
});
