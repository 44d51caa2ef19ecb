// The relay in front of the local sign-in service (tools/local-auth/relay.mjs), with a stand-in
// service on its socket file: another uid gets nothing forwarded, closed sockets included, and
// its refusals are counted; what the relay or Node refuses gets one line each; only the page's
// query parameter goes on; a service that is gone or cuts its answer ends the page's request.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import net from 'node:net';
import path from 'node:path';
import { ask, asNobody, firstLine, needsRoot, pageOrigin, raw, refusedOf, scratch, signUp, startRelay, startService } from './lib.js';

// Opens PLAIN connections and keeps them, then sends REQUEST on BLIND more, each closed as soon
// as it is sent (its end shut, then the socket closed once the relay's system took that end, so
// that its row is a closed socket's: uid 0, no inode). Says "sent", then waits for its input to end.
const attack = `
  const net = require('node:net');
  const fs = require('node:fs');
  const [port, plain, blind, request] = process.argv.slice(1);
  const connect = () => new Promise((resolve, reject) => {
    const socket = net.connect(Number(port), '127.0.0.1', () => resolve(socket));
    socket.on('error', reject);
  });
  const finWait2 = (localPort) => {
    const hex = ':' + localPort.toString(16).toUpperCase().padStart(4, '0');
    return fs.readFileSync('/proc/net/tcp', 'utf8').split('\\n').some((line) => {
      const f = line.trim().split(/\\s+/);
      return f.length > 3 && f[1].endsWith(hex) && f[3] === '05';
    });
  };
  (async () => {
    const held = [];
    for (let i = 0; i < Number(plain); i += 1) held.push(await connect());
    for (let i = 0; i < Number(blind); i += 1) {
      const socket = await connect();
      socket.on('error', () => {});
      // Known only while the socket is open, and the relay may close it first.
      const { localPort } = socket;
      await new Promise((resolve) => socket.end(request, resolve));
      for (let k = 0; k < 2000 && !finWait2(localPort); k += 1) await new Promise((r) => setTimeout(r, 1));
      socket.destroy();
    }
    console.log('sent');
    process.stdin.on('data', () => {});
    process.stdin.on('end', () => process.exit(0));
  })();`;

const signUpRequest = (port) => {
  const body = JSON.stringify({ email: 'blind@example.com', password: 'blind-sign-up', returnSecureToken: true });
  return `POST ${signUp}?key=local HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nOrigin: ${pageOrigin}\r\n` +
    `Content-Type: application/json\r\nContent-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`;
};

test('after a flood of plain connections, sign-ups of another uid closed at once are never forwarded, and its refusals are counted', { skip: needsRoot }, async () => {
  const { folder, remove } = scratch('relay-flood');
  const socketPath = path.join(folder, 'service.sock');
  const service = await startService(socketPath);
  const relay = await startRelay(folder, socketPath);
  try {
    // The relay takes no connection until all of them wait in its queue.
    process.kill(relay.child.pid, 'SIGSTOP');
    const attacker = asNobody(attack, [String(relay.port), '300', '20', signUpRequest(relay.port)]);
    assert.equal(await firstLine(attacker), 'sent');
    const held = Date.now();
    process.kill(relay.child.pid, 'SIGCONT');
    // This user's own calls, queued behind them, go through.
    for (let i = 0; i < 2; i += 1) assert.equal((await ask(relay.port)).status, 200, relay.lines().slice(-3).join("\n"));
    attacker.stdin.end();
    await new Promise((resolve) => attacker.on('exit', resolve));
    await relay.stop();
    const seconds = Math.ceil((Date.now() - held) / 1000);
    assert.equal(service.requests.filter((r) => r.body.includes('blind')).length, 0, 'a blind sign-up was forwarded');
    assert.equal(service.requests.length, 2);
    const lines = relay.lines();
    const other = refusedOf(lines, 65534);
    const closed = refusedOf(lines, 'unknown');
    assert.equal(other.connections, 300, lines.join('\n'));
    assert.equal(closed.connections, 20, lines.join('\n'));
    // One line at once, then one a second at most for each uid.
    assert.ok(other.said <= seconds + 2, `${other.said} lines in ${seconds} s`);
    assert.ok(closed.said <= seconds + 2, `${closed.said} lines in ${seconds} s`);
  } finally {
    await relay.stop();
    service.close();
    remove();
  }
});

test('only the query parameter of the page\'s client goes on; any other is refused with one line', async () => {
  const { folder, remove } = scratch('relay-query');
  const socketPath = path.join(folder, 'service.sock');
  const service = await startService(socketPath);
  const relay = await startRelay(folder, socketPath);
  try {
    const refused = [
      ['an administrator token', `${signUp}?key=local&access_token=owner`],
      ['a name written in escapes', `${signUp}?key=local&%61ccess_token=owner`],
      ['the key twice', `${signUp}?key=local&key=other`],
      ['another parameter alone', `${signUp}?alt=json`],
    ];
    for (const [what, target] of refused) {
      const before = relay.lines().length;
      const answer = await ask(relay.port, { target });
      assert.ok(answer.closed !== undefined, `${what}: ${JSON.stringify(answer)}`);
      const added = relay.lines().slice(before);
      assert.equal(added.length, 1, `${what}: ${JSON.stringify(added)}`);
      assert.match(added[0], /query parameters/, what);
    }
    assert.equal(service.requests.length, 0);
    for (const target of [`${signUp}?key=local`, `${signUp}?key=a%20b`, signUp]) {
      assert.equal((await ask(relay.port, { target })).status, 200, relay.lines().slice(-2).join("\n"));
    }
    assert.deepEqual(service.requests.map((r) => r.url), [`${signUp}?key=local`, `${signUp}?key=a%20b`, signUp]);
  } finally {
    await relay.stop();
    service.close();
    remove();
  }
});

test('what Node refuses before a request reaches the relay gets one line each, and nothing goes on', async () => {
  const { folder, remove } = scratch('relay-framing');
  const socketPath = path.join(folder, 'service.sock');
  const service = await startService(socketPath);
  const relay = await startRelay(folder, socketPath);
  try {
    const page = `Host: 127.0.0.1\r\nOrigin: ${pageOrigin}\r\n`;
    const tries = [
      ['a tunnel', `CONNECT 127.0.0.1:22 HTTP/1.1\r\n${page}\r\n`, /refused CONNECT/],
      ['no method', 'NOT A REQUEST\r\n\r\n', /not a request the relay takes/],
      ['two lengths of body', `POST ${signUp}?key=local HTTP/1.1\r\n${page}Content-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n{}`, /not a request the relay takes/],
      ['an expectation', `POST ${signUp}?key=local HTTP/1.1\r\n${page}Expect: something\r\nContent-Length: 2\r\n\r\n{}`, /expecting "something"/],
    ];
    for (const [what, text, logged] of tries) {
      const before = relay.lines().length;
      await raw(relay.port, text);
      const added = relay.lines().slice(before);
      assert.equal(added.length, 1, `${what}: ${JSON.stringify(added)}`);
      assert.match(added[0], logged, what);
    }
    assert.equal(service.requests.length, 0);
  } finally {
    await relay.stop();
    service.close();
    remove();
  }
});

test('an answer the service cuts short ends the page\'s request at once, with a line', { timeout: 60000 }, async () => {
  const { folder, remove } = scratch('relay-cut');
  const socketPath = path.join(folder, 'service.sock');
  const service = await startService(socketPath, (request, response) => {
    response.writeHead(200, { 'content-type': 'application/json', 'content-length': '100' });
    response.write('{"idToken":', () => response.socket.destroy());
  });
  const relay = await startRelay(folder, socketPath);
  try {
    const answer = await ask(relay.port);
    assert.ok(answer.closed !== undefined, JSON.stringify(answer));
    assert.equal(service.requests.length, 1);
    const lines = relay.lines();
    assert.equal(lines.length, 1, JSON.stringify(lines));
    assert.match(lines[0], /the service cut its answer to POST \/identitytoolkit\.googleapis\.com\/v1\/accounts:signUp short/);
  } finally {
    await relay.stop();
    service.close();
    remove();
  }
});

test('a service that is gone gets the page a 502 answer it can read, and a line saying so', { timeout: 60000 }, async () => {
  const { folder, remove } = scratch('relay-gone');
  // No socket file at all, and a door whose service is down: it takes the connection and drops it.
  const downDoor = path.join(folder, 'down.sock');
  const door = net.createServer((socket) => socket.destroy());
  await new Promise((resolve) => door.listen(downDoor, resolve));
  try {
    for (const [what, socketPath] of [['no socket file', path.join(folder, 'none.sock')], ['a door with nothing behind it', downDoor]]) {
      const relay = await startRelay(folder, socketPath);
      try {
        const before = relay.lines().length;
        const answer = await ask(relay.port);
        assert.equal(answer.status, 502, `${what}: ${JSON.stringify(answer)}`);
        assert.equal(answer.headers['access-control-allow-origin'], pageOrigin, what);
        const added = relay.lines().slice(before);
        assert.equal(added.length, 1, `${what}: ${JSON.stringify(added)}`);
        assert.match(added[0], /the service is gone/, what);
      } finally {
        await relay.stop();
      }
    }
  } finally {
    door.close();
    remove();
  }
});

test('a relay whose helper cannot run, or ends, listens on nothing and says why', async () => {
  const { folder, remove } = scratch('relay-helper');
  try {
    for (const [what, owner, said] of [
      ['a helper that is not there', path.join(folder, 'none'), /cannot run/],
      ['a helper that ends at once', '/bin/true', /ended \(exit status 0\); the relay stops/],
    ]) {
      const relay = await startRelay(folder, path.join(folder, 'service.sock'), { owner });
      assert.deepEqual(await relay.stop(), { code: 1, signal: null }, what);
      assert.match(relay.lines().join('\n'), said, what);
      assert.equal((await ask(relay.port)).closed !== undefined, true, `${what}: the port answered`);
    }
  } finally {
    remove();
  }
});
