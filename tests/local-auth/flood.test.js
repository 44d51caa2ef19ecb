// The relay under a flood of another user (uid 65534): thousands of connections held open, which
// fill the machine's socket tables, and hundreds of connections to the relay, queued at once with
// this user's own calls between them. Each of the user's calls is served and each of the other
// uid's connections refused, whatever their order, and the relay reads no socket table to tell
// them apart: it asks the kernel for the one socket, so that the tables' size costs it nothing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { asNobody, firstLine, needsRoot, pageOrigin, refusedOf, scratch, signUp, startRelay, startService } from './lib.js';

// Loaded into the relay before its script: writes down every read of a socket table
// (/proc/net/tcp, tcp6, or a process's own) to the file beside it.
const tableWatch = `
  import fs from 'node:fs';
  import { syncBuiltinESMExports } from 'node:module';
  const record = new URL(import.meta.url).pathname + '.reads';
  const table = /^\\/proc\\/(?:[^/]+\\/)?net\\/tcp6?$/;
  const watch = (object, name) => {
    const original = object[name];
    object[name] = function (file, ...rest) {
      if (table.test(String(file))) fs.appendFileSync(record, name + ' ' + file + '\\n');
      return original.call(this, file, ...rest);
    };
  };
  for (const name of ['readFileSync', 'openSync', 'readFile', 'open', 'createReadStream']) watch(fs, name);
  for (const name of ['readFile', 'open']) watch(fs.promises, name);
  syncBuiltinESMExports();`;

// Holds HELD connections to a listener of its own, then opens FIRST connections to the relay and
// says "half", then SECOND more at a line on its input and says "sent"; says "closed" once the
// relay has closed all of them.
const flood = `
  const net = require('node:net');
  const [port, held, first, second] = process.argv.slice(1).map(Number);
  const connect = (to) => new Promise((resolve, reject) => {
    const socket = net.connect(to, '127.0.0.1', () => resolve(socket));
    socket.on('error', reject);
  });
  const listener = net.createServer((socket) => socket.on('error', () => {}));
  const keep = [];
  let closed = 0;
  const toRelay = async (count) => {
    for (let i = 0; i < count; i += 1) {
      const socket = await connect(port);
      socket.on('error', () => {});
      socket.on('close', () => { closed += 1; if (closed === first + second) console.log('closed'); });
    }
  };
  listener.listen(0, '127.0.0.1', async () => {
    for (let i = 0; i < held; i += 1) keep.push(await connect(listener.address().port));
    await toRelay(first);
    console.log('half');
    process.stdin.once('data', async () => {
      await toRelay(second);
      console.log('sent');
    });
  });`;

// One of the page's calls: connected when `connected` settles, answered when `answer` does.
function pageCall(port) {
  const body = '{}';
  const request = `POST ${signUp}?key=local HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nOrigin: ${pageOrigin}\r\n` +
    `Content-Type: application/json\r\nContent-Length: ${body.length}\r\nConnection: close\r\n\r\n${body}`;
  let back = '';
  let connected;
  const answer = new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    connected = new Promise((done) => socket.once('connect', () => {
      socket.write(request);
      done();
    }));
    socket.on('data', (chunk) => (back += chunk));
    socket.on('error', () => {});
    socket.on('close', () => resolve(back.split('\r\n')[0]));
  });
  return { connected, answer };
}

// Lines of `child` as they come, one promise a line.
function lineReader(child) {
  const lines = [];
  const waiting = [];
  let rest = '';
  child.stdout.on('data', (chunk) => {
    rest += chunk;
    for (let end = rest.indexOf('\n'); end >= 0; end = rest.indexOf('\n')) {
      const line = rest.slice(0, end);
      rest = rest.slice(end + 1);
      if (waiting.length) waiting.shift()(line);
      else lines.push(line);
    }
  });
  return () => (lines.length ? Promise.resolve(lines.shift()) : new Promise((resolve) => waiting.push(resolve)));
}

test("under another uid's flood, the user's calls queued among its connections are served and each of its connections refused, and no socket table is read", { skip: needsRoot, timeout: 240000 }, async () => {
  const { folder, remove } = scratch('relay-flood-table');
  const socketPath = path.join(folder, 'service.sock');
  const watch = path.join(folder, 'table-watch.mjs');
  writeFileSync(watch, tableWatch);
  const service = await startService(socketPath);
  const relay = await startRelay(folder, socketPath, { nodeFlags: ['--import', watch] });
  const [held, first, second, own] = [5000, 150, 150, 20];
  const flooder = asNobody(flood, [String(relay.port), String(held), String(first), String(second)]);
  const next = lineReader(flooder);
  try {
    // The relay takes no connection until all of them wait in its queue, the user's own calls
    // between the other uid's.
    assert.equal(relay.child.exitCode, null, relay.stderr());
    process.kill(relay.child.pid, 'SIGSTOP');
    assert.equal(await next(), 'half');
    const calls = Array.from({ length: own }, () => pageCall(relay.port));
    await Promise.all(calls.map((call) => call.connected));
    flooder.stdin.write('go\n');
    assert.equal(await next(), 'sent');
    process.kill(relay.child.pid, 'SIGCONT');
    const answers = await Promise.all(calls.map((call) => call.answer));
    assert.deepEqual(answers, Array(own).fill('HTTP/1.1 200 OK'));
    assert.equal(await next(), 'closed');
    assert.equal(service.requests.length, own);
    await relay.stop();
    const refused = refusedOf(relay.lines(), 65534);
    assert.equal(refused.connections, first + second, relay.lines().join('\n'));
    const reads = `${watch}.reads`;
    assert.equal(existsSync(reads) ? readFileSync(reads, 'utf8') : '', '', 'the relay read a socket table');
  } finally {
    if (relay.child.exitCode === null) process.kill(relay.child.pid, 'SIGCONT');
    flooder.kill();
    await relay.stop();
    service.close();
    remove();
  }
});
