// A pattern file named on the command line that the program refuses: the
// editor tells why at start-up and begins with a new document.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { By } from 'selenium-webdriver';
import { noSignInService, startSignedIn } from './lib/account.js';
import { byTestId } from './lib/page.js';

let app;
after(async () => {
  if (app) await app.stop();
});

test('a refused launch file is told as the start-up warning and the document stays new', { skip: noSignInService }, async () => {
  app = await startSignedIn({ args: [path.resolve('../file/fixtures/index-unknown.opn')] });
  const { driver } = app;
  await driver.wait(async () => {
    for (const toast of await driver.findElements(By.css('[data-testid="toast-message"]')))
      if ((await toast.getAttribute('textContent')).trim() === 'Index unknown 204') return true;
    return false;
  }, 20000, 'the refusal was not shown');
  assert.equal((await (await byTestId(driver, 'file-title')).getAttribute('textContent')).trim(), 'Untitled.opn');
  const names = await Promise.all((await driver.findElements(By.css('[data-testid="track-name"]'))).map((e) => e.getAttribute('value')));
  assert.deepEqual(names, ['Haptic 1']);
});
