// The one way to the local sign-in service from the user's own network namespace: a relay on
// the loopback port the program's page calls, forwarding to the service (which runs in a
// network namespace of its own) through the Unix socket file of its door (door.mjs).
//   node relay.mjs PORT SOCKET PAGE_ORIGIN LOG_FILE READY_FILE
// It forwards
//   - a connection only when its peer socket belongs to this user (the socket's owner in
//     /proc/net/tcp), checked before a byte of it is read;
//   - a request only when it carries the page's own Origin, no Authorization header (the
//     emulator takes "Bearer owner" as its administrator), and asks for a call that the hosted
//     sign-in client makes; never the emulator's own /emulator/ paths nor anything else.
// Anything else closes the connection with nothing forwarded and one line on standard error
// and in LOG_FILE. READY_FILE is written once the port listens.
import { appendFileSync, readFileSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';

const [port, socketPath, pageOrigin, logFile, readyFile] = process.argv.slice(2);
if (!/^[1-9][0-9]*$/.test(port ?? '') || !socketPath || !logFile || !readyFile) {
  console.error('local-auth relay: usage: node relay.mjs PORT SOCKET PAGE_ORIGIN LOG_FILE READY_FILE');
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

// An address of /proc/net/tcp ("0100007F:2383") as "127.0.0.1:9091".
function decodeAddress(hex) {
  const [address, portHex] = hex.split(':');
  const bytes = address.match(/../g).map((pair) => parseInt(pair, 16));
  if (os.endianness() === 'LE') bytes.reverse();
  return `${bytes.join('.')}:${parseInt(portHex, 16)}`;
}

// The uid owning the socket whose own address is `local` and whose peer is `remote`, or null.
function socketOwner(local, remote) {
  let table;
  try {
    table = readFileSync('/proc/net/tcp', 'utf8');
  } catch {
    return null;
  }
  for (const line of table.split('\n').slice(1)) {
    const fields = line.trim().split(/\s+/);
    if (fields.length < 8) continue;
    if (decodeAddress(fields[1]) === local && decodeAddress(fields[2]) === remote) return Number(fields[7]);
  }
  return null;
}

// What is wrong with a request, or null when it may go on.
function refusal(request) {
  const origin = request.headers.origin;
  if (origin === undefined) return 'a request without an Origin';
  if (origin !== pageOrigin) return `a request from Origin ${JSON.stringify(origin)}`;
  if (request.headers.authorization !== undefined) return 'a request carrying an Authorization header';
  const path = request.url.split('?')[0];
  // A preflight asks for the method it announces.
  const method = request.method === 'OPTIONS' ? request.headers['access-control-request-method'] : request.method;
  if (!allowed.has(`${method} ${path}`)) return `${request.method} ${JSON.stringify(path.slice(0, 200))}, not a call of the sign-in page`;
  return null;
}

const forwarder = http.createServer((request, response) => {
  const wrong = refusal(request);
  if (wrong !== null) {
    log(`refused ${wrong}; the connection is closed`);
    request.socket.destroy();
    return;
  }
  const onward = http.request(
    { socketPath, method: request.method, path: request.url, headers: request.headers },
    (answer) => {
      response.writeHead(answer.statusCode ?? 502, answer.headers);
      answer.pipe(response);
    },
  );
  onward.on('error', (error) => {
    log(`the service did not answer ${request.method} ${request.url.split('?')[0]}: ${error.message}`);
    request.socket.destroy();
  });
  request.pipe(onward);
});

const me = process.getuid();
const relay = net.createServer({ pauseOnConnect: true }, (socket) => {
  const peer = `${socket.remoteAddress}:${socket.remotePort}`;
  const owner = socketOwner(peer, `${socket.localAddress}:${socket.localPort}`);
  if (owner !== me) {
    log(`refused a connection from ${peer} of uid ${owner ?? 'unknown'} (only uid ${me} is served); nothing was read`);
    socket.destroy();
    return;
  }
  forwarder.emit('connection', socket);
  socket.resume();
});
relay.on('error', (error) => {
  log(`cannot listen on 127.0.0.1:${port}: ${error.code === 'EADDRINUSE' ? 'another program holds the port' : error.message}`);
  process.exit(1);
});
relay.listen(Number(port), '127.0.0.1', () => writeFileSync(readyFile, 'listening\n'));
for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => process.exit(0));
