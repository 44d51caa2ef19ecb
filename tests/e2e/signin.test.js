// Signing in through the real login page against the local sign-in service: a new account,
// a wrong password, a password reset, and the helper other tests start from.
import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { startApp } from './lib/app.js';
import {
  createAccount,
  emulatorOrigin,
  freshCredentials,
  noSignInService,
  sentMails,
  signInOnPage,
  startSignedIn,
} from './lib/account.js';
import { byTestId, byText, press, type } from './lib/page.js';

let app;
afterEach(async () => {
  await app?.stop();
  app = undefined;
});

test('a new account: the validation notice, then signing in with it opens the editor', { skip: noSignInService }, async () => {
  app = await startApp();
  const { driver } = app;
  const user = freshCredentials();
  await press(driver, await byText(driver, "Don't have an account? Create one!"));
  await type(driver, await byTestId(driver, 'email-input'), user.email);
  await type(driver, await byTestId(driver, 'password-input'), user.password);
  await press(driver, await byTestId(driver, 'terms'));
  await press(driver, await byTestId(driver, 'create-account'));
  const notice = await byTestId(driver, 'validation-notice');
  assert.match(await notice.getText(), /A validation link has been sent to your email address/);
  const mails = (await sentMails()).filter((mail) => mail.email === user.email);
  assert.deepEqual(mails.map((mail) => mail.requestType), ['VERIFY_EMAIL']);
  // The verification link carries the address only, never the password.
  assert.ok(!decodeURIComponent(mails[0].oobLink).includes(user.password));

  await press(driver, await byTestId(driver, 'login-back'));
  await signInOnPage(app, user);
  for (const part of ['library-browser', 'body-panel', 'timeline']) await byTestId(driver, part);
});

test('a wrong password shows "Incorrect Email or Password" and stays on the form', { skip: noSignInService }, async () => {
  const user = freshCredentials();
  await createAccount(user);
  app = await startApp();
  const { driver } = app;
  await press(driver, await byText(driver, 'Sign in with Email'));
  await type(driver, await byTestId(driver, 'email-input'), user.email);
  await type(driver, await byTestId(driver, 'password-input'), 'not-the-password');
  await press(driver, await byTestId(driver, 'sign-in'));
  await driver.wait(async () => (await (await byTestId(driver, 'form-error')).getText()) !== '', 20000);
  assert.equal(await (await byTestId(driver, 'form-error')).getText(), 'Incorrect Email or Password');
  await byTestId(driver, 'email-form');
  assert.equal(await (await byTestId(driver, 'email-input')).getAttribute('value'), user.email);
});

test('a password reset for an address without an account shows the confirmation', { skip: noSignInService }, async () => {
  app = await startApp();
  const { driver } = app;
  await press(driver, await byText(driver, 'Sign in with Email'));
  await press(driver, await byText(driver, 'Forgot your password?'));
  await type(driver, await byTestId(driver, 'email-input'), freshCredentials().email);
  await press(driver, await byText(driver, 'Send Email'));
  await byText(driver, 'Message Sent!');
});

test('the helper signs a fresh user in and leaves the program on the editor', { skip: noSignInService }, async () => {
  app = await startSignedIn();
  assert.match(app.user.email, /@example\.com$/);
  await byTestId(app.driver, 'library-browser');
});

test("the page's policy lets it reach the local sign-in service and no other loopback port", { skip: noSignInService }, async () => {
  app = await startApp();
  const other = new URL(emulatorOrigin);
  other.port = String(Number(other.port) === 65535 ? 65534 : Number(other.port) + 1);
  const reached = await app.driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const blocked = [];
     let results = null;
     const finish = () => { if (results && blocked.length > 0) done({ results, blocked }); };
     document.addEventListener('securitypolicyviolation', (e) => { blocked.push(e.blockedURI); finish(); });
     // A token renewal, as the sign-in client asks for it (the service refuses the token).
     const tryFetch = (origin) => fetch(origin + '/securetoken.googleapis.com/v1/token?key=local', {
       method: 'POST',
       headers: { 'content-type': 'application/x-www-form-urlencoded' },
       body: 'grant_type=refresh_token&refresh_token=none',
     }).then(() => 'answered', () => 'failed');
     Promise.all([tryFetch(arguments[0]), tryFetch(arguments[1])]).then((r) => { results = r; finish(); });`,
    emulatorOrigin,
    other.origin,
  );
  assert.equal(reached.results[0], 'answered');
  assert.equal(reached.results[1], 'failed');
  assert.ok(reached.blocked.some((uri) => uri.startsWith(other.origin)), JSON.stringify(reached.blocked));
});
