// What the tests of the local sign-in service's relay and door share: a relay of their own on a
// free port in front of a stand-in service, requests through it, its log, and a process run as
// another local user (uid 65534). Run in a network of their own (scripts/private-net).
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

export const top = path.resolve(import.meta.dirname, '../..');
export const pageOrigin = 'quelvari://app';
export const signUp = '/identitytoolkit.googleapis.com/v1/accounts:signUp';
export const isRoot = process.getuid() === 0;
export const needsRoot = isRoot ? false : 'switching to another uid (setpriv --reuid=65534) needs root';

export const settle = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** Waits until `check()` holds, looking again every few milliseconds. */
export async function until(check, what) {
  for (let i = 0; i < 4000; i += 1) {
    if (await check()) return;
    await settle(5);
  }
  throw new Error(`never happened: ${what}`);
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

/** A folder of the test's own, removed by `remove()`. */
export function scratch(name) {
  const folder = mkdtempSync(path.join(os.tmpdir(), `qs-${name}-`));
  return { folder, remove: () => rmSync(folder, { recursive: true, force: true }) };
}

/**
 * The stand-in service on a Unix socket: `answer(request, response, body)` answers each request
 * it is sent (a 200 with "{}" when not given); `requests` lists them ({method, url, body}).
 */
export function startService(socketPath, answer) {
  const requests = [];
  const server = http.createServer((request, response) => {
    let body = '';
    request.on('data', (chunk) => (body += chunk));
    request.on('end', () => {
      requests.push({ method: request.method, url: request.url, body });
      if (answer) answer(request, response, body);
      else {
        response.writeHead(200, { 'content-type': 'application/json', 'access-control-allow-origin': pageOrigin });
        response.end('{}');
      }
    });
  });
  return new Promise((resolve) => server.listen(socketPath, () => resolve({ requests, close: () => server.close() })));
}

// The relay's helper of the build under test (local-auth.env names it; CTest sets it).
export const socketOwner = process.env.QS_AUTH_SOCKET_OWNER ?? '';
if (!socketOwner) throw new Error('QS_AUTH_SOCKET_OWNER is not set: the build\'s tools/qs-socket-owner');

/**
 * The relay on a free port in front of `socketPath`; its log lines through `lines()`. `nodeFlags`
 * go to Node before the relay's script; `owner` is its helper that tells whose a connection is.
 */
export async function startRelay(folder, socketPath, { nodeFlags = [], owner = socketOwner } = {}) {
  const port = await freePort();
  const own = mkdtempSync(path.join(folder, 'relay-'));
  const log = path.join(own, 'relay.log');
  const ready = path.join(own, 'relay.ready');
  const child = spawn(process.execPath, [...nodeFlags, path.join(top, 'tools/local-auth/relay.mjs'), String(port), socketPath, pageOrigin, log, ready, owner], {
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let stderr = '';
  child.stderr.on('data', (chunk) => (stderr += chunk));
  const ended = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  await until(() => existsSync(ready) || child.exitCode !== null, 'the relay listens');
  const lines = () => (existsSync(log) ? readFileSync(log, 'utf8').split('\n').filter(Boolean) : []);
  const stop = async () => {
    if (child.exitCode === null) child.kill('SIGTERM');
    return ended;
  };
  return { port, child, lines, stop, stderr: () => stderr };
}

/**
 * One request to the relay as the page sends it: {status, headers, body} when it answered,
 * {closed: message} when the connection ended without a whole answer.
 */
export function ask(port, { method = 'POST', target = `${signUp}?key=local`, headers = { origin: pageOrigin, 'content-type': 'application/json' }, body = '{}' } = {}) {
  return new Promise((resolve) => {
    const request = http.request({ host: '127.0.0.1', port, method, path: target, headers, agent: false }, (response) => {
      let text = '';
      response.on('data', (chunk) => (text += chunk));
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers, body: text }));
      response.on('error', (error) => resolve({ closed: error.message }));
      response.on('aborted', () => resolve({ closed: 'aborted' }));
    });
    request.on('error', (error) => resolve({ closed: error.message }));
    request.end(body);
  });
}

/** Bytes written as they are to the relay; what came back once it closed. */
export function raw(port, text) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1', () => socket.write(text));
    let back = '';
    socket.on('data', (chunk) => (back += chunk));
    socket.on('error', () => {});
    socket.on('close', () => resolve(back));
  });
}

/** Runs `node -e script` as uid 65534, with `args` after it; gives the child. */
export function asNobody(script, args = [], options = {}) {
  return spawn('setpriv', ['--reuid=65534', '--regid=65534', '--clear-groups', process.execPath, '-e', script, '--', ...args], {
    stdio: ['pipe', 'pipe', 'inherit'],
    ...options,
  });
}

/** The first line a child prints. */
export function firstLine(child) {
  return new Promise((resolve, reject) => {
    let said = '';
    child.stdout.on('data', (chunk) => {
      said += chunk;
      if (said.includes('\n')) resolve(said.split('\n')[0]);
    });
    child.on('exit', (code) => reject(new Error(`ended (${code}) before it said anything`)));
  });
}

/** The processes whose command line names `text`. */
export function processesNaming(text) {
  const found = [];
  for (const pid of readdirSync('/proc')) {
    if (!/^[0-9]+$/.test(pid) || Number(pid) === process.pid) continue;
    try {
      if (readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes(text)) found.push(Number(pid));
    } catch {
      // gone
    }
  }
  return found;
}

/** What the lines of the relay say was refused of `uid`: the connections counted and the lines. */
export function refusedOf(lines, uid) {
  let connections = 0;
  let said = 0;
  for (const line of lines) {
    if (!line.includes(`of uid ${uid} (only uid`)) continue;
    said += 1;
    const more = line.match(/refused (\d+) more connections? of uid/);
    connections += more ? Number(more[1]) : 1;
  }
  return { connections, said };
}
