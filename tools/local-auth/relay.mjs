// The one way to the local sign-in service from the user's own network namespace: a relay on
// the loopback port the program's page calls, forwarding to the service (which runs in a
// network namespace of its own) through the Unix socket file of its door (door.mjs).
//   node relay.mjs PORT SOCKET PAGE_ORIGIN LOG_FILE READY_FILE SOCKET_OWNER
// It forwards
//   - a connection only when its peer socket is a live one of this user (ESTABLISHED, with a
//     socket file, owned by this uid), checked before a byte of it is read. SOCKET_OWNER, the
//     build's tools/qs-socket-owner, kept running beside the relay, asks the kernel for that one
//     socket (its socket diagnostics, as the program's redirect server does): reading the whole
//     socket table for each connection let another user who holds many connections slow every
//     check down to time-outs;
//   - a request only when it carries the page's own Origin, no Authorization header (the
//     emulator takes "Bearer owner" as its administrator), asks for a call that the hosted
//     sign-in client makes, and has no query parameter but the client's `key`; never the
//     emulator's own /emulator/ paths nor anything else.
// Anything else closes the connection with nothing forwarded and one line on standard error
// and in LOG_FILE; the connections of another uid are counted, one line a second at most for
// each uid. A service that is gone gets the page a 502 answer; an answer the service cuts short
// ends the page's request. READY_FILE is written once the port listens.
import { spawn } from 'node:child_process';
import { appendFileSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import { createInterface } from 'node:readline';

const [port, socketPath, pageOrigin, logFile, readyFile, ownerProgram] = process.argv.slice(2);
if (!/^[1-9][0-9]*$/.test(port ?? '') || !socketPath || !logFile || !readyFile || !ownerProgram) {
  console.error('local-auth relay: usage: node relay.mjs PORT SOCKET PAGE_ORIGIN LOG_FILE READY_FILE SOCKET_OWNER');
  process.exit(125);
}
// The most a Unix socket address holds (sun_path, with its end); Node cuts a longer path short
// without a word.
if (Buffer.byteLength(socketPath) > 107) {
  console.error(`local-auth relay: the service's socket file ${socketPath} is longer than the 107 bytes the system allows`);
  process.exit(125);
}
if (!/^[a-z][a-z0-9+.-]*:\/\/[^\s/]+$/.test(pageOrigin ?? '')) {
  console.error(`local-auth relay: the page's origin must be SCHEME://HOST, such as quelvari://app, not ${JSON.stringify(pageOrigin)}`);
  process.exit(125);
}

// The calls of the hosted client's e-mail and Google sign-in, and its token renewal.
const allowed = new Set([
  'POST /identitytoolkit.googleapis.com/v1/accounts:signUp',
  'POST /identitytoolkit.googleapis.com/v1/accounts:signInWithPassword',
  'POST /identitytoolkit.googleapis.com/v1/accounts:signInWithIdp',
  'POST /identitytoolkit.googleapis.com/v1/accounts:sendOobCode',
  'POST /identitytoolkit.googleapis.com/v1/accounts:lookup',
  'POST /securetoken.googleapis.com/v1/token',
]);

function log(line) {
  const text = `local-auth relay: ${line}\n`;
  process.stderr.write(text);
  try {
    appendFileSync(logFile, text);
  } catch {
    // standard error has it
  }
}

// The owners of connections, asked of SOCKET_OWNER one line a question ("ID LOCAL_ADDRESS
// LOCAL_PORT REMOTE_ADDRESS REMOTE_PORT"), answered "ID UID" or "ID -" (no live socket has those
// ends; a socket its user has closed is listed with uid 0 and no socket file, and has no owner).
// The relay cannot go on without it: when it ends, so does the relay.
const owners = spawn(ownerProgram, [], { stdio: ['pipe', 'pipe', 'inherit'] });
const asked = new Map();
let lastQuestion = 0;
const ownerGone = (why) => {
  log(`the helper that tells whose a connection is (${ownerProgram}) ${why}; the relay stops`);
  process.exit(1);
};
owners.on('error', (error) => ownerGone(`cannot run: ${error.message}`));
owners.on('exit', (code, signal) => ownerGone(`ended (${signal ?? `exit status ${code}`})`));
owners.stdin.on('error', () => {});
createInterface({ input: owners.stdout }).on('line', (line) => {
  const [id, owner] = line.split(' ');
  const answer = asked.get(id);
  if (!answer) return;
  asked.delete(id);
  answer(/^[0-9]+$/.test(owner ?? '') ? Number(owner) : null);
});

// The uid owning the live socket whose own end is `localAddress:localPort` and whose peer is
// `remoteAddress:remotePort`, or null.
function socketOwner(localAddress, localPort, remoteAddress, remotePort) {
  lastQuestion += 1;
  const id = String(lastQuestion);
  return new Promise((resolve) => {
    asked.set(id, resolve);
    owners.stdin.write(`${id} ${localAddress} ${localPort} ${remoteAddress} ${remotePort}\n`);
  });
}

// What is wrong with a request, or null when it may go on.
function refusal(request) {
  const origin = request.headers.origin;
  if (origin === undefined) return 'a request without an Origin';
  if (origin !== pageOrigin) return `a request from Origin ${JSON.stringify(origin)}`;
  if (request.headers.authorization !== undefined) return 'a request carrying an Authorization header';
  const { path, query } = splitTarget(request.url);
  // A preflight asks for the method it announces.
  const method = request.method === 'OPTIONS' ? request.headers['access-control-request-method'] : request.method;
  if (!allowed.has(`${method} ${path}`)) return `${request.method} ${JSON.stringify(path.slice(0, 200))}, not a call of the sign-in page`;
  const names = [...query.keys()];
  if (names.length > 1 || names.some((name) => name !== 'key')) {
    return `${request.method} ${path} with the query parameters ${JSON.stringify(names.slice(0, 20))}, not the sign-in page's (key alone)`;
  }
  return null;
}

// The sign-in page's calls carry a few hundred bytes of JSON.
const bodyLimit = 1 << 20;

// The headers of one connection, not of the request it carries.
const hopByHop = ['connection', 'keep-alive', 'proxy-connection', 'te', 'trailer', 'upgrade'];

function splitTarget(target) {
  const mark = target.indexOf('?');
  if (mark < 0) return { path: target, query: new URLSearchParams() };
  return { path: target.slice(0, mark), query: new URLSearchParams(target.slice(mark + 1)) };
}

// The target sent on: the path and the client's `key`, written afresh.
function onwardTarget(target) {
  const { path, query } = splitTarget(target);
  return query.has('key') ? `${path}?key=${encodeURIComponent(query.get('key'))}` : path;
}

function forward(request, response) {
  const wrong = refusal(request);
  if (wrong !== null) {
    log(`refused ${wrong}; the connection is closed`);
    request.socket.destroy();
    return;
  }
  const what = `${request.method} ${splitTarget(request.url).path}`;
  let ended = false;
  // The answer ends here once, whichever of the service's failures comes first.
  const fail = (error) => {
    if (ended) return;
    ended = true;
    if (!response.headersSent) {
      log(`the service is gone: it did not answer ${what} (${error.message}); the page was answered 502`);
      response.writeHead(502, { 'content-type': 'text/plain; charset=utf-8', 'access-control-allow-origin': pageOrigin, connection: 'close' });
      response.end('The local sign-in service is gone.\n');
    } else {
      log(`the service cut its answer to ${what} short (${error.message}); the page's request is ended`);
      response.destroy();
    }
  };
  // A connection of its own to the service for each request, which the relay closes once the
  // answer is in: the page's own connection headers stay between the page and the relay.
  const headers = { ...request.headers };
  for (const name of hopByHop) delete headers[name];
  const onward = http.request({ socketPath, agent: false, method: request.method, path: onwardTarget(request.url), headers }, (answer) => {
    response.writeHead(answer.statusCode ?? 502, answer.headers);
    answer.pipe(response);
    answer.on('error', fail);
    answer.on('close', () => {
      if (answer.complete) ended = true;
      else fail(new Error('its connection closed in the middle of the answer'));
    });
  });
  onward.on('error', fail);
  // The body goes on in one write with the request's head once it is whole: a last write of
  // its own could meet a service that has already answered and closed, and fail an answered
  // request.
  const chunks = [];
  let size = 0;
  request.on('data', (chunk) => {
    size += chunk.length;
    if (size > bodyLimit) {
      if (!ended) log(`refused ${what} with a body of more than ${bodyLimit} bytes; the connection is closed`);
      ended = true;
      onward.destroy();
      request.socket.destroy();
      return;
    }
    chunks.push(chunk);
  });
  request.on('end', () => {
    if (!ended) onward.end(Buffer.concat(chunks));
  });
}

const forwarder = http.createServer(forward);
// What Node itself refuses before a request reaches `forward` gets its line too.
forwarder.on('clientError', (error, socket) => {
  if (error.code !== 'ECONNRESET') log(`refused what is not a request the relay takes (${error.code ?? error.message}); the connection is closed`);
  socket.destroy();
});
forwarder.on('connect', (request, socket) => {
  log(`refused CONNECT ${JSON.stringify(String(request.url).slice(0, 200))}, not a call of the sign-in page; the connection is closed`);
  socket.destroy();
});
forwarder.on('checkExpectation', (request, response) => {
  log(`refused a request expecting ${JSON.stringify(String(request.headers.expect).slice(0, 200))}; the connection is closed`);
  response.socket?.destroy();
});

const me = process.getuid();

// Connections of another uid, counted: the first one gets a line at once, the next ones one
// line a second at most for each uid.
const refusedOf = new Map();
function refusedConnection(peer, owner) {
  const uid = owner ?? 'unknown';
  const counted = refusedOf.get(uid);
  if (counted) {
    counted.count += 1;
    return;
  }
  log(`refused a connection from ${peer} of uid ${uid} (only uid ${me} is served); nothing was read`);
  const entry = { count: 0, timer: null };
  const tick = () => {
    if (entry.count === 0) {
      refusedOf.delete(uid);
      return;
    }
    sayCounted(uid, entry);
    entry.timer = setTimeout(tick, 1000).unref();
  };
  entry.timer = setTimeout(tick, 1000).unref();
  refusedOf.set(uid, entry);
}
function sayCounted(uid, entry) {
  log(`refused ${entry.count} more connection${entry.count === 1 ? '' : 's'} of uid ${uid} (only uid ${me} is served); nothing was read`);
  entry.count = 0;
}
process.on('exit', () => {
  for (const [uid, entry] of refusedOf) if (entry.count > 0) sayCounted(uid, entry);
});

const relay = net.createServer({ pauseOnConnect: true }, async (socket) => {
  socket.on('error', () => {});
  const peer = `${socket.remoteAddress}:${socket.remotePort}`;
  // The peer's socket: its own end is our remote end.
  const owner = await socketOwner(socket.remoteAddress, socket.remotePort, socket.localAddress, socket.localPort);
  if (owner !== me) {
    refusedConnection(peer, owner);
    socket.destroy();
    return;
  }
  if (socket.destroyed) return;
  forwarder.emit('connection', socket);
  socket.resume();
});
relay.on('error', (error) => {
  log(`cannot listen on 127.0.0.1:${port}: ${error.code === 'EADDRINUSE' ? 'another program holds the port' : error.message}`);
  process.exit(1);
});
// The helper answers before the port listens: a first question, about no socket.
socketOwner('127.0.0.1', 1, '127.0.0.1', 1).then(() => {
  relay.listen(Number(port), '127.0.0.1', () => writeFileSync(readyFile, 'listening\n'));
});
for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => process.exit(0));
