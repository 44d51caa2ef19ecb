// The program of a development build whose local sign-in service is gone while its relay still
// holds the port (its socket file leads nowhere), in a run of its own (lib/nested.js, no
// service): a user signs in on the e-mail form.
// Prints {"warning": TEXT, "relay": TEXT}: the page's warning and the relay's lines.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startApp, until } from '../lib/app.js';
import { emulatorOrigin, submitEmailSignIn } from '../lib/account.js';
import { top } from '../lib/nested.js';
import { byTestId } from '../lib/page.js';

const folder = mkdtempSync(path.join(os.tmpdir(), 'qs-e2e-service-gone-'));
const relayLog = path.join(folder, 'relay.log');
const ready = path.join(folder, 'relay.ready');
const relay = spawn(
  process.execPath,
  [path.join(top, 'tools/local-auth/relay.mjs'), new URL(emulatorOrigin).port, path.join(folder, 'gone.sock'),
    process.env.QS_PAGE_ORIGIN ?? 'quelvari://app', relayLog, ready, process.env.QS_AUTH_SOCKET_OWNER],
  { stdio: ['ignore', 'ignore', 'inherit'] },
);
let app = null;
try {
  if (!(await until(async () => existsSync(ready), 20000))) throw new Error('the relay did not start');
  app = await startApp({ log: path.join(folder, 'program.log') });
  const { driver } = app;
  await submitEmailSignIn(driver, { email: 'someone@example.com', password: 'a-real-password' });
  const warning = await (await byTestId(driver, 'toast-message')).getText();
  await until(async () => readFileSync(relayLog, 'utf8').includes('the service is gone'), 10000);
  console.log(JSON.stringify({ warning, relay: readFileSync(relayLog, 'utf8') }));
} finally {
  await app?.stop();
  relay.kill();
  rmSync(folder, { recursive: true, force: true });
}
