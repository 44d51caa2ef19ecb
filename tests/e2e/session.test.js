// Staying signed in across restarts of the real program, with the session in a keyring of
// the test's own, and log out from the Help menu; and across restarts of both the program and
// its local sign-in service, in runs of their own.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startApp } from './lib/app.js';
import { noSignInService, signIn } from './lib/account.js';
import { startKeyring } from './lib/keyring.js';
import { runNested } from './lib/nested.js';
import { byTestId, byText, hasTestId, press } from './lib/page.js';

let keyring;
let home;
before(async () => {
  if (noSignInService) return;
  keyring = await startKeyring();
  home = mkdtempSync(path.join(os.tmpdir(), 'qs-e2e-restart-'));
});
after(async () => {
  await keyring?.stop();
  if (home) rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
});

// The program as the same user starts it again: same folders, same keyring.
const restart = () => startApp({ home, env: keyring.env });

async function webStorageKeys(driver) {
  return driver.executeScript('return Object.keys(localStorage).concat(Object.keys(sessionStorage))');
}

test('signed in, restarted, signed in still; logged out, restarted, logged out still', { skip: noSignInService }, async () => {
  let app = await restart();
  try {
    await signIn(app);
    assert.deepEqual(await webStorageKeys(app.driver), []);
    assert.equal(keyring.itemCount('session'), 1);
  } finally {
    await app.stop();
  }

  app = await restart();
  try {
    // No click: the kept session opens the editor.
    await byTestId(app.driver, 'editor-page');
    assert.deepEqual(await webStorageKeys(app.driver), []);
    await press(app.driver, await byTestId(app.driver, 'menu-help'));
    await press(app.driver, await byText(app.driver, 'Log out'));
    await byTestId(app.driver, 'login-choice');
    assert.equal(await hasTestId(app.driver, 'editor-page'), false);
    assert.equal(keyring.itemCount('session'), 0);
  } finally {
    await app.stop();
  }

  // Nothing is kept, so nothing can open the editor.
  app = await restart();
  try {
    await byTestId(app.driver, 'login-choice');
    assert.equal(await hasTestId(app.driver, 'editor-page'), false);
  } finally {
    await app.stop();
  }
});

test('a session record in the keyring that the program did not write leaves the user signed out', { skip: noSignInService }, async () => {
  const schema = `${process.env.QS_IDENTIFIER ?? 'com.studio.brevanor'}.SignIn`;
  for (const text of ['not a record', '{"firebase:authUser:AIza:[DEFAULT]":"eyJhbGciOi.token"}', '[1,2]']) {
    keyring.store({ 'xdg:schema': schema, account: 'session' }, text);
    const app = await restart();
    try {
      await byTestId(app.driver, 'login-choice');
      assert.equal(await hasTestId(app.driver, 'editor-page'), false);
      // The program goes on: a sign-in replaces the record.
      await signIn(app);
    } finally {
      await app.stop();
    }
    const again = await restart();
    try {
      await byTestId(again.driver, 'editor-page');
      await press(again.driver, await byTestId(again.driver, 'menu-help'));
      await press(again.driver, await byText(again.driver, 'Log out'));
      await byTestId(again.driver, 'login-choice');
    } finally {
      await again.stop();
    }
  }
});

// Two starts of the program, each with a local sign-in service of its own that is stopped (and
// writes its accounts out) when the program has quit: as a user quits and runs `make run` again.
// The second service keeps its accounts in `secondData`, the first's folder unless given.
async function twoRunsWithTheirService({ secondData } = {}) {
  const own = await startKeyring();
  const folder = mkdtempSync(path.join(os.tmpdir(), 'qs-e2e-two-runs-'));
  const log = path.join(folder, 'program.log');
  mkdirSync(path.join(folder, 'home'));
  const env = (data) => ({
    QS_E2E_HOME: path.join(folder, 'home'),
    QS_E2E_APP_ENV: JSON.stringify(own.env),
    QS_E2E_LOG: log,
    QS_AUTH_EMULATOR_DATA: data,
  });
  try {
    const first = await runNested('restart.js', { args: ['sign-in'], env: env(path.join(folder, 'accounts')) });
    assert.equal(first.status, 0, first.stderr);
    assert.match(first.result?.signedIn ?? '', /@example\.com$/);
    assert.equal(own.itemCount('session'), 1);
    const second = await runNested('restart.js', {
      args: ['resume'],
      env: env(secondData ?? path.join(folder, 'accounts')),
    });
    assert.equal(second.status, 0, second.stderr);
    return { page: second.result?.page, sessions: own.itemCount('session'), log: existsSync(log) ? readFileSync(log, 'utf8') : '' };
  } finally {
    await own.stop();
    rmSync(folder, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  }
}

const refusedLine = 'The sign-in service refused the session kept from an earlier run';

test('signed in, then the program and its sign-in service both stopped and started again: signed in still', { skip: noSignInService }, async () => {
  const { page, sessions, log } = await twoRunsWithTheirService();
  assert.equal(page, 'editor');
  assert.equal(sessions, 1);
  assert.ok(!log.includes(refusedLine), log);
});

test('a kept session the restarted service refuses ends on the login page, and the log says why', { skip: noSignInService }, async () => {
  // The service of the second run has no accounts: it refuses the session of the first.
  const elsewhere = mkdtempSync(path.join(os.tmpdir(), 'qs-e2e-no-accounts-'));
  try {
    const { page, sessions, log } = await twoRunsWithTheirService({ secondData: path.join(elsewhere, 'accounts') });
    assert.equal(page, 'login');
    assert.equal(sessions, 0);
    assert.ok(log.includes(refusedLine), log);
  } finally {
    rmSync(elsewhere, { recursive: true, force: true });
  }
});
