// The local sign-in service's side of its network namespace: runs the emulator and opens one
// way in, a Unix socket file (in a folder only this user may enter) whose connections it
// forwards to the emulator's port on the namespace's own loopback.
//   node door.mjs SOCKET PORT -- COMMAND [ARG]...
// COMMAND starts once the socket file listens: a door that cannot open it starts nothing.
// SIGINT and SIGTERM go on to COMMAND (the emulator writes its accounts out when it stops);
// this process ends with COMMAND's status, removing the socket file.
import { spawn } from 'node:child_process';
import { rmSync } from 'node:fs';
import net from 'node:net';

const [socketPath, port, dashes, command, ...args] = process.argv.slice(2);
if (!socketPath || !/^[1-9][0-9]*$/.test(port ?? '') || dashes !== '--' || !command) {
  console.error('door: usage: node door.mjs SOCKET PORT -- COMMAND [ARG]...');
  process.exit(125);
}

// The most a Unix socket address holds (sun_path, with its end); Node cuts a longer path short
// without a word.
const socketLimit = 107;
if (Buffer.byteLength(socketPath) > socketLimit) {
  console.error(`door: cannot open ${socketPath}: its path is ${Buffer.byteLength(socketPath)} bytes, and the system allows ${socketLimit}; nothing was started`);
  process.exit(125);
}

const door = net.createServer((outside) => {
  const inside = net.connect(Number(port), '127.0.0.1');
  outside.pipe(inside).pipe(outside);
  outside.on('error', () => inside.destroy());
  inside.on('error', () => outside.destroy());
});
let child = null;
door.on('error', (error) => {
  if (child) {
    // Past its start, the door's end ends what it started too; COMMAND's end then ends the door.
    console.error(`door: ${socketPath} failed: ${error.message}; stopping ${command}`);
    child.kill('SIGINT');
    return;
  }
  console.error(`door: cannot open ${socketPath}: ${error.message}; nothing was started`);
  process.exit(125);
});
// Until COMMAND runs, a signal ends the door at once.
for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => (child ? child.kill(signal) : process.exit(128 + (signal === 'SIGINT' ? 2 : 15))));
door.listen(socketPath, () => {
  child = spawn(command, args, { stdio: 'inherit' });
  child.on('error', (error) => {
    console.error(`door: cannot start ${command}: ${error.message}`);
    door.close();
    rmSync(socketPath, { force: true });
    process.exit(125);
  });
  child.on('exit', (code, signal) => {
    door.close();
    rmSync(socketPath, { force: true });
    process.exit(code ?? (signal ? 128 : 1));
  });
});
