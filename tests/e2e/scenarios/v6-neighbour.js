// The program of a development build with its local sign-in service up, in a run of its own
// (lib/nested.js), while a program of uid 65534 listens on [::] at the service's port, IPv6
// only (which takes nothing the relay's 127.0.0.1 takes): a fresh user signs in on the page.
// Prints {"signedIn": EMAIL, "connections": N}: N the connections the other program received.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startApp } from '../lib/app.js';
import { emulatorOrigin, signIn } from '../lib/account.js';

const port = Number(new URL(emulatorOrigin).port);
const server = `
  const server = require('node:net').createServer((socket) => { console.log('connection'); socket.destroy(); });
  server.listen({ port: ${port}, host: '::', ipv6Only: true }, () => console.log('listening'));`;
const listener = spawn('setpriv', ['--reuid=65534', '--regid=65534', '--clear-groups', process.execPath, '-e', server], {
  stdio: ['ignore', 'pipe', 'inherit'],
});
let said = '';
await new Promise((resolve, reject) => {
  listener.stdout.on('data', (chunk) => {
    said += chunk;
    if (said.includes('listening')) resolve();
  });
  listener.on('exit', (code) => reject(new Error(`the other user's listener ended (${code})`)));
});

const folder = mkdtempSync(path.join(os.tmpdir(), 'qs-e2e-v6-neighbour-'));
const app = await startApp({ log: path.join(folder, 'program.log') });
try {
  const { email } = await signIn(app);
  console.log(JSON.stringify({ signedIn: email, connections: (said.match(/connection/g) ?? []).length }));
} finally {
  await app.stop();
  listener.kill();
  rmSync(folder, { recursive: true, force: true });
}
