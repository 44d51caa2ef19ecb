// The test run is private (scripts/run-e2e): the sign-in service, the display, WebKitWebDriver
// and the program under automation (with its inspector) listen in a network namespace of the
// run's own, which another user of the machine (uid 65534, in the machine's own network) cannot
// reach; and the display takes no client without its cookie.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readlinkSync } from 'node:fs';
import { spawnSync } from 'node:child_process';
import { startApp } from './lib/app.js';

// A process of the run left in the machine's own network (scripts/run-e2e).
const outsidePid = process.env.QS_E2E_OUTSIDE_PID;
const needsRoot =
  process.getuid() !== 0
    ? "entering the machine's own network and switching uid need root"
    : !outsidePid
      ? 'QS_E2E_OUTSIDE_PID is not set: run the tests through scripts/run-e2e'
      : false;
const nobody = ['--reuid=65534', '--regid=65534', '--clear-groups'];

// The ports listened on in this network, from /proc/net/tcp and tcp6.
function listeningPorts() {
  const ports = new Set();
  for (const table of ['/proc/net/tcp', '/proc/net/tcp6']) {
    for (const line of readFileSync(table, 'utf8').split('\n').slice(1)) {
      const fields = line.trim().split(/\s+/);
      if (fields.length > 7 && fields[3] === '0A') ports.add(parseInt(fields[1].split(':').pop(), 16));
    }
  }
  return [...ports].sort((a, b) => a - b);
}

// Runs `command` as uid 65534 in the machine's own network.
function fromOutside(command) {
  return spawnSync('nsenter', [`--net=/proc/${outsidePid}/ns/net`, 'setpriv', ...nobody, ...command], { encoding: 'utf8', timeout: 30000 });
}

let app;
before(async () => {
  if (!needsRoot) app = await startApp();
});
after(async () => {
  await app?.stop();
});

test("the run's network is not the machine's, and none of its ports can be reached from outside", { skip: needsRoot }, () => {
  assert.notEqual(readlinkSync('/proc/self/ns/net'), readlinkSync(`/proc/${outsidePid}/ns/net`));
  const ports = listeningPorts();
  // At least WebKitWebDriver, the program's inspector and, with the local sign-in service, its relay.
  assert.ok(ports.length >= 2, `listening: ${ports}`);
  const probe = `
    const net = require('node:net');
    const ports = ${JSON.stringify(ports)};
    Promise.all(ports.map((port) => new Promise((resolve) => {
      const socket = net.connect(port, '127.0.0.1', () => { socket.destroy(); resolve([port, 'connected']); });
      socket.on('error', (e) => resolve([port, e.code]));
    }))).then((r) => console.log(JSON.stringify(Object.fromEntries(r))));`;
  const outside = fromOutside([process.execPath, '-e', probe]);
  assert.equal(outside.status, 0, outside.stderr);
  const reached = JSON.parse(outside.stdout);
  // A port of the run that another program happens to hold outside too is that program's, not
  // the run's: the outside table names the listeners there.
  const heldOutside = new Set(
    fromOutside(['cat', '/proc/net/tcp', '/proc/net/tcp6']).stdout.split('\n').slice(1)
      .map((line) => line.trim().split(/\s+/))
      .filter((f) => f.length > 7 && f[3] === '0A')
      .map((f) => parseInt(f[1].split(':').pop(), 16)),
  );
  for (const port of ports) {
    if (heldOutside.has(port)) continue;
    assert.equal(reached[port], 'ECONNREFUSED', `port ${port} of the run`);
  }
});

test('the display refuses a client without its cookie, from this user and from another', { skip: needsRoot }, () => {
  const withCookie = spawnSync('xdpyinfo', [], { encoding: 'utf8' });
  assert.equal(withCookie.status, 0, withCookie.stderr);
  const bare = { ...process.env, XAUTHORITY: '/nonexistent', HOME: '/nonexistent' };
  const mine = spawnSync('xdpyinfo', [], { encoding: 'utf8', env: bare });
  assert.notEqual(mine.status, 0);
  assert.match(mine.stderr, /Authorization required|unable to open display/);
  const other = spawnSync('setpriv', [...nobody, 'env', 'XAUTHORITY=/nonexistent', 'HOME=/nonexistent', `DISPLAY=${process.env.DISPLAY}`, 'xdpyinfo'], { encoding: 'utf8' });
  assert.notEqual(other.status, 0);
  const outside = fromOutside(['env', 'XAUTHORITY=/nonexistent', 'HOME=/nonexistent', `DISPLAY=${process.env.DISPLAY}`, 'xdpyinfo']);
  assert.notEqual(outside.status, 0);
});
