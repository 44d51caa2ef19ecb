// The local sign-in service serves the program alone. Another local user (uid 65534) and a web
// page of another Origin try what the emulator would grant anyone who reaches it; each attempt
// is closed by the relay with no answer, nothing changes on the service, and the relay logs one
// line for it. The emulator's hub is out of reach, its accounts file is readable by this user
// alone, and a development build that finds the service down (or its port held by another user)
// sends nothing there.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { chmodSync, copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { callService, createAccount, emulatorOrigin, emulatorProject, freshCredentials, noSignInService, relayLog } from './lib/account.js';
import { runNested, top } from './lib/nested.js';
import { until } from './lib/app.js';

const isRoot = process.getuid() === 0;
const needsRoot = isRoot ? false : 'switching to another uid (setpriv --reuid=65534) needs root';
const pageOrigin = process.env.QS_PAGE_ORIGIN ?? 'quelvari://app';
const nobody = ['--reuid=65534', '--regid=65534', '--clear-groups'];
const v1 = '/identitytoolkit.googleapis.com/v1';
const project = `${v1}/projects/${emulatorProject}`;

// One request to the relay: {status, body} when it answered, {closed: message} when it closed
// the connection without an answer. As another user when `asNobody`.
function throughRelay({ method = 'POST', path: target, headers = {}, body, asNobody = false }) {
  const options = { host: '127.0.0.1', port: Number(new URL(emulatorOrigin).port), method, path: target, headers };
  const script = `
    const request = require('node:http').request(${JSON.stringify(options)}, (response) => {
      let text = '';
      response.on('data', (c) => (text += c));
      response.on('end', () => console.log(JSON.stringify({ status: response.statusCode, body: text })));
    });
    request.on('error', (e) => console.log(JSON.stringify({ closed: e.message })));
    request.end(${JSON.stringify(body === undefined ? '' : JSON.stringify(body))});`;
  const command = asNobody ? ['setpriv', [...nobody, process.execPath, '-e', script]] : [process.execPath, ['-e', script]];
  const out = spawnSync(command[0], command[1], { encoding: 'utf8', timeout: 20000 });
  return JSON.parse(out.stdout.trim());
}

const logLines = () => readFileSync(relayLog, 'utf8').split('\n').filter(Boolean);
const json = { 'content-type': 'application/json' };
const unsignedToken = (uid) =>
  `${Buffer.from('{"alg":"none","typ":"JWT"}').toString('base64url')}.${Buffer.from(
    JSON.stringify({ uid, iss: 'x', sub: 'x', aud: 'https://identitytoolkit.googleapis.com/google.identity.identitytoolkit.v1.IdentityToolkit', iat: 1, exp: 9999999999 }),
  ).toString('base64url')}.`;

let victim;
before(async () => {
  if (noSignInService) return;
  const credentials = freshCredentials();
  const created = await createAccount(credentials);
  victim = { ...credentials, localId: created.localId };
});

test("no other user and no other Origin gets anything from the service: each try is closed, logged once, and changes nothing", { skip: noSignInService }, async () => {
  const evil = { origin: 'https://evil.example' };
  const page = { origin: pageOrigin };
  const tries = [
    ['another user, a sign-in call of the page', { asNobody: true, path: `${v1}/accounts:signInWithPassword?key=local`, headers: { ...json, ...page }, body: { email: victim.email, password: victim.password, returnSecureToken: true } }, /of uid 65534/],
    ['another user, every account', { asNobody: true, path: `${project}/accounts:query`, headers: { ...json, ...page, authorization: 'Bearer owner' }, body: {} }, /of uid 65534/],
    ['another Origin, every account', { path: `${project}/accounts:query`, headers: { ...json, ...evil, authorization: 'Bearer owner' }, body: {} }, /Origin "https:\/\/evil.example"/],
    ['another Origin, a sign-in call of the page', { path: `${v1}/accounts:signInWithPassword?key=local`, headers: { ...json, ...evil }, body: { email: victim.email, password: victim.password, returnSecureToken: true } }, /Origin "https:\/\/evil.example"/],
    ['another Origin, its preflight to a private network', { method: 'OPTIONS', path: `${project}/accounts:query`, headers: { ...evil, 'access-control-request-method': 'POST', 'access-control-request-private-network': 'true' } }, /Origin "https:\/\/evil.example"/],
    ['no Origin, a sign-in call of the page', { path: `${v1}/accounts:signInWithPassword?key=local`, headers: json, body: { email: victim.email, password: victim.password, returnSecureToken: true } }, /without an Origin/],
    ['the administrator, every account', { path: `${project}/accounts:query`, headers: { ...json, ...page, authorization: 'Bearer owner' }, body: {} }, /Authorization header/],
    ['the administrator, accounts by id', { method: 'GET', path: `${project}/accounts:batchGet?maxResults=100`, headers: { ...page, authorization: 'Bearer owner' } }, /Authorization header/],
    ['the administrator, a new password', { path: `${v1}/accounts:update`, headers: { ...json, ...page, authorization: 'Bearer owner' }, body: { localId: victim.localId, password: 'attacker' } }, /Authorization header/],
    ['a new password', { path: `${v1}/accounts:update?key=local`, headers: { ...json, ...page }, body: { localId: victim.localId, password: 'attacker' } }, /not a call of the sign-in page/],
    ['an unsigned custom token', { path: `${v1}/accounts:signInWithCustomToken?key=local`, headers: { ...json, ...page }, body: { token: unsignedToken(victim.localId), returnSecureToken: true } }, /not a call of the sign-in page/],
    ['deleting the account', { path: `${v1}/accounts:delete?key=local`, headers: { ...json, ...page }, body: { localId: victim.localId } }, /not a call of the sign-in page/],
    ['deleting every account', { method: 'DELETE', path: `/emulator/v1/projects/${emulatorProject}/accounts`, headers: page }, /not a call of the sign-in page/],
    ['the verification links', { method: 'GET', path: `/emulator/v1/projects/${emulatorProject}/oobCodes`, headers: page }, /not a call of the sign-in page/],
    ["the hub's export", { path: '/_admin/export', headers: { ...json, ...page }, body: { path: '/tmp/wiped' } }, /not a call of the sign-in page/],
  ];
  for (const [what, request, logged] of tries) {
    if (request.asNobody && !isRoot) continue;
    const before = logLines().length;
    const answer = throughRelay(request);
    assert.ok(answer.closed !== undefined, `${what}: answered ${JSON.stringify(answer)}`);
    // The connections of another uid are counted, one line a second at most: a second one
    // within the second of the first is said when that second ends.
    await until(async () => logLines().length > before, 10000);
    const added = logLines().slice(before);
    assert.equal(added.length, 1, `${what}: ${JSON.stringify(added)}`);
    assert.match(added[0], logged, what);
  }
  // Nothing reached the service: the account is there with its own password.
  const signedIn = await callService('POST', `${v1}/accounts:signInWithPassword?key=local`, {
    body: { email: victim.email, password: victim.password, returnSecureToken: true },
  });
  assert.equal(signedIn.status, 200, JSON.stringify(signedIn.body));
  // And the page's own calls go through.
  const own = throughRelay({ path: `${v1}/accounts:signInWithPassword?key=local`, headers: { ...json, origin: pageOrigin }, body: { email: victim.email, password: victim.password, returnSecureToken: true } });
  assert.equal(own.status, 200, JSON.stringify(own));
  const preflight = throughRelay({ method: 'OPTIONS', path: `${v1}/accounts:signInWithPassword?key=local`, headers: { origin: pageOrigin, 'access-control-request-method': 'POST', 'access-control-request-headers': 'content-type' } });
  assert.ok(preflight.status >= 200 && preflight.status < 300, JSON.stringify(preflight));
});

test("the service's hub and its own ports are out of reach: only the relay listens in the run's network", { skip: noSignInService }, async () => {
  const reach = (port) =>
    new Promise((resolve) => {
      const socket = net.connect(port, '127.0.0.1', () => {
        socket.destroy();
        resolve('connected');
      });
      socket.on('error', (error) => resolve(error.code));
    });
  // The hub and the log stream of the emulator (scripts/local-auth) and their usual ports.
  for (const port of [4400, 4500, 4000, 9150]) assert.equal(await reach(port), 'ECONNREFUSED', `port ${port}`);
  // The one listener on the service's port is the relay, this user's.
  const port = Number(new URL(emulatorOrigin).port).toString(16).toUpperCase().padStart(4, '0');
  const listeners = readFileSync('/proc/net/tcp', 'utf8').split('\n').slice(1)
    .map((line) => line.trim().split(/\s+/))
    .filter((f) => f.length > 7 && f[1].endsWith(`:${port}`) && f[3] === '0A');
  assert.deepEqual(listeners.map((f) => Number(f[7])), [process.getuid()]);
});

test('the accounts file is readable by this user alone, in a folder only this user may enter', { skip: noSignInService }, async () => {
  const folder = mkdtempSync(path.join(os.tmpdir(), 'qs-e2e-accounts-file-'));
  try {
    const data = path.join(folder, 'local-auth');
    const run = await runNested('create-account.js', { env: { QS_AUTH_EMULATOR_DATA: data } });
    assert.equal(run.status, 0, run.stderr);
    const mode = (file) => (statSync(file).mode & 0o777).toString(8);
    assert.equal(mode(path.join(data, 'auth_export', 'accounts.json')), '600');
    assert.equal(mode(path.join(data, 'auth_export')), '700');
    assert.equal(mode(data), '700');
    assert.match(readFileSync(path.join(data, 'auth_export', 'accounts.json'), 'utf8'), new RegExp(run.result.created));
    // Accounts an earlier run left open to others are closed at the next start.
    chmodSync(data, 0o755);
    chmodSync(path.join(data, 'auth_export', 'accounts.json'), 0o644);
    const again = await runNested('create-account.js', { env: { QS_AUTH_EMULATOR_DATA: data } });
    assert.equal(again.status, 0, again.stderr);
    assert.equal(mode(data), '700');
    assert.equal(mode(path.join(data, 'auth_export', 'accounts.json')), '600');
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test('a development build whose sign-in service is not running sends nothing, answers as unreachable and says why in its log', { skip: noSignInService }, async () => {
  const run = await runNested('no-service.js', { service: false });
  assert.equal(run.status, 0, run.stderr);
  assert.equal(run.result.warning, 'Firebase: Error (auth/network-request-failed).');
  assert.match(run.result.log, /The local sign-in service is not running: nothing listens on http:\/\/127\.0\.0\.1:\d+/);
  assert.match(run.result.log, /`make run` starts it/);
});

test('a development build whose sign-in service is gone behind its relay says it cannot be reached, and the relay says why', { skip: noSignInService }, async () => {
  const run = await runNested('service-gone.js', { service: false });
  assert.equal(run.status, 0, run.stderr);
  assert.equal(run.result.warning, 'Firebase: Error (auth/network-request-failed).');
  assert.match(run.result.relay, /the service is gone: it did not answer (OPTIONS|POST) \/identitytoolkit\.googleapis\.com\/v1\/accounts:signInWithPassword .*answered 502/);
});

test("a development build whose sign-in port is held by another user's program sends it nothing", { skip: noSignInService || needsRoot }, async () => {
  const run = await runNested('no-service.js', { service: false, args: ['other-user'] });
  assert.equal(run.status, 0, run.stderr);
  assert.equal(run.result.connections, 0);
  assert.equal(run.result.warning, 'Firebase: Error (auth/network-request-failed).');
  assert.match(run.result.log, /port \d+ is held by a program of another user \(uid 65534\)/);
});

test("another user's IPv6-only listener on the service's port leaves e-mail sign-in on", { skip: noSignInService || needsRoot }, async () => {
  const run = await runNested('v6-neighbour.js');
  assert.equal(run.status, 0, run.stderr);
  assert.match(run.result.signedIn, /@example\.com$/);
  assert.equal(run.result.connections, 0);
});

// scripts/local-auth in a network of its own (the run's relay holds the port here), with
// `unshare` standing in for a kernel that forbids namespaces; `setup` prefixes the command.
// The scripts run from a copy in a folder every user may enter: the checkout may lie in a
// private one (a clone under /root), which another user's scripts/local-auth cannot be run from.
// The service itself is never reached: a stand-in marks it installed.
function localAuthWithoutNamespaces(setup = []) {
  const folder = mkdtempSync(path.join(os.tmpdir(), 'qs-e2e-no-namespace-'));
  chmodSync(folder, 0o755);
  const stubs = path.join(folder, 'bin');
  mkdirSync(stubs);
  writeFileSync(path.join(stubs, 'unshare'), '#!/bin/sh\necho "unshare: unshare failed: Operation not permitted" >&2\nexit 1\n', { mode: 0o755 });
  const copy = path.join(folder, 'checkout');
  mkdirSync(path.join(copy, 'scripts'), { recursive: true });
  for (const name of ['local-auth', 'private-net', 'node-path']) copyFileSync(path.join(top, 'scripts', name), path.join(copy, 'scripts', name));
  mkdirSync(path.join(copy, 'tools/local-auth/node_modules/.bin'), { recursive: true });
  writeFileSync(path.join(copy, 'tools/local-auth/node_modules/.bin/firebase'), '#!/bin/sh\nexit 1\n', { mode: 0o755 });
  const marker = path.join(folder, 'command-ran');
  const run = spawnSync(
    path.join(copy, 'scripts/private-net'),
    [...setup, 'env', `PATH=${stubs}:${process.env.PATH}`, `XDG_DATA_HOME=${folder}/data`, `TMPDIR=${folder}`,
      path.join(copy, 'scripts/local-auth'), 'touch', marker],
    { encoding: 'utf8', timeout: 60000 },
  );
  let ran = true;
  try {
    statSync(marker);
  } catch {
    ran = false;
  }
  rmSync(folder, { recursive: true, force: true });
  return { status: run.status, stderr: run.stderr, ran };
}

test('without a network namespace the service does not start, and says so', { skip: noSignInService }, () => {
  const run = localAuthWithoutNamespaces();
  assert.equal(run.status, 125);
  assert.equal(run.ran, false);
  assert.match(run.stderr, /cannot make a network namespace: unshare: unshare failed: Operation not permitted/);
  assert.match(run.stderr, /nothing was started/);
});

test('a kernel that forbids unprivileged user namespaces gets a message that says how to allow them', { skip: noSignInService || needsRoot }, () => {
  const run = localAuthWithoutNamespaces(['setpriv', ...nobody]);
  assert.equal(run.status, 125, run.stderr);
  assert.equal(run.ran, false);
  assert.match(run.stderr, /this kernel forbids unprivileged user namespaces/);
  assert.match(run.stderr, /sysctl -w kernel\.unprivileged_userns_clone=1/);
  assert.match(run.stderr, /sysctl -w user\.max_user_namespaces=/);
});

test('a relay that cannot start stops the service, says so, and runs nothing', { skip: noSignInService }, () => {
  const marker = path.join(mkdtempSync(path.join(os.tmpdir(), 'qs-e2e-no-relay-')), 'command-ran');
  const run = spawnSync(
    path.join(top, 'scripts/private-net'),
    ['env', 'QS_PAGE_ORIGIN=not an origin', `QS_AUTH_EMULATOR_DATA=${path.dirname(marker)}/data`, path.join(top, 'scripts/local-auth'), 'touch', marker],
    { encoding: 'utf8', timeout: 120000 },
  );
  assert.equal(run.status, 125, run.stderr);
  assert.match(run.stderr, /the page's origin must be SCHEME:\/\/HOST/);
  assert.match(run.stderr, /the relay of the local sign-in service failed to start/);
  assert.throws(() => statSync(marker));
  rmSync(path.dirname(marker), { recursive: true, force: true });
});
