// The program of a development build started without its local sign-in service, in a run of its
// own (lib/nested.js, no service): a user signs in on the e-mail form. With `other-user`, a
// program of uid 65534 holds the service's port first and counts the connections it receives.
// Prints {"warning": TEXT, "connections": N, "log": TEXT}.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startApp, until } from '../lib/app.js';
import { emulatorOrigin, submitEmailSignIn } from '../lib/account.js';
import { byTestId } from '../lib/page.js';

const [holder] = process.argv.slice(2);
const port = Number(new URL(emulatorOrigin).port);
let listener = null;
let connections = 0;
if (holder === 'other-user') {
  const server = `
    const server = require('node:net').createServer((socket) => { console.log('connection'); socket.destroy(); });
    server.listen(${port}, '127.0.0.1', () => console.log('listening'));`;
  listener = spawn('setpriv', ['--reuid=65534', '--regid=65534', '--clear-groups', process.execPath, '-e', server], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  let said = '';
  await new Promise((resolve, reject) => {
    listener.stdout.on('data', (chunk) => {
      said += chunk;
      connections = (said.match(/connection/g) ?? []).length;
      if (said.includes('listening')) resolve();
    });
    listener.on('exit', (code) => reject(new Error(`the other user's listener ended (${code})`)));
  });
}

const folder = mkdtempSync(path.join(os.tmpdir(), 'qs-e2e-no-service-'));
const log = path.join(folder, 'program.log');
const app = await startApp({ log });
try {
  const { driver } = app;
  await submitEmailSignIn(driver, { email: 'someone@example.com', password: 'a-real-password' });
  const warning = await (await byTestId(driver, 'toast-message')).getText();
  await until(async () => readFileSync(log, 'utf8').includes('local sign-in service is not running'), 10000);
  console.log(JSON.stringify({ warning, connections, log: readFileSync(log, 'utf8') }));
} finally {
  await app.stop();
  listener?.kill();
  rmSync(folder, { recursive: true, force: true });
}
