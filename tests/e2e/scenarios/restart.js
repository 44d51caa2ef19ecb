// One start of the program for the restart tests of session.test.js, in a run of its own
// (lib/nested.js): with the folders of QS_E2E_HOME and the environment of QS_E2E_APP_ENV (a
// keyring's), its log appended to QS_E2E_LOG.
//   restart.js sign-in   signs a fresh user in, then quits; prints {"signedIn": EMAIL}
//   restart.js resume    starts and prints {"page": "editor"} or {"page": "login"}
import { startApp, until } from '../lib/app.js';
import { signIn } from '../lib/account.js';
import { hasTestId } from '../lib/page.js';

const [step] = process.argv.slice(2);
const app = await startApp({
  home: process.env.QS_E2E_HOME,
  env: JSON.parse(process.env.QS_E2E_APP_ENV ?? '{}'),
  log: process.env.QS_E2E_LOG,
});
try {
  if (step === 'sign-in') {
    const { email } = await signIn(app);
    console.log(JSON.stringify({ signedIn: email }));
  } else {
    // The choice of ways in shows once the kept session was resumed or dropped.
    let page = null;
    await until(async () => {
      if (await hasTestId(app.driver, 'editor-page')) page = 'editor';
      else if (await hasTestId(app.driver, 'login-choice')) page = 'login';
      return page !== null;
    }, 30000);
    console.log(JSON.stringify({ page }));
  }
} finally {
  await app.stop();
}
