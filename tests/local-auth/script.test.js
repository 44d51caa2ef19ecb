// scripts/local-auth, the run of COMMAND with the local sign-in service up: a temporary folder
// too long for a socket file is refused at once, and TERM or INT to the script ends COMMAND and
// the service.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { freePort, processesNaming, scratch, top, until } from './lib.js';

const script = path.join(top, 'scripts/local-auth');
const installed = existsSync(path.join(top, 'tools/local-auth/node_modules/.bin/firebase'))
  ? false
  : 'the local sign-in service is not installed (tools/local-auth/node_modules)';

test('a temporary folder too long for the socket file is refused at once, naming the folder and the limit', async () => {
  const { folder, remove } = scratch('long-tmp');
  try {
    // 107 bytes is the most a socket file's path may have; the run's adds 39 to TMPDIR.
    const long = path.join(folder, 'x'.repeat(Math.max(1, 107 - 39 - folder.length)));
    mkdirSync(long);
    const marker = path.join(folder, 'command-ran');
    const run = spawnSync(script, ['touch', marker], {
      encoding: 'utf8',
      timeout: 60000,
      env: { ...process.env, TMPDIR: long, QS_AUTH_EMULATOR: `http://127.0.0.1:${await freePort()}`, QS_AUTH_EMULATOR_DATA: path.join(folder, 'data') },
    });
    assert.equal(run.status, 125, run.stderr);
    assert.ok(run.stderr.includes(`the temporary folder ${long} (TMPDIR) is too long`), run.stderr);
    assert.match(run.stderr, /its path would be 108 bytes, and the system allows 107/);
    assert.equal(existsSync(marker), false);
  } finally {
    remove();
  }
});

for (const [signal, status] of [['SIGTERM', 143], ['SIGINT', 130]]) {
  test(`${signal} to the script ends COMMAND and the service`, { skip: installed, timeout: 240000 }, async () => {
    const { folder, remove } = scratch('local-auth-signal');
    const run = path.join(folder, 'run');
    mkdirSync(run);
    const marker = path.join(folder, 'command-pid');
    const child = spawn(script, ['sh', '-c', `echo $$ > '${marker}'; exec sleep 600`], {
      stdio: ['ignore', 'ignore', 'pipe'],
      env: { ...process.env, TMPDIR: run, QS_AUTH_EMULATOR: `http://127.0.0.1:${await freePort()}`, QS_AUTH_EMULATOR_DATA: path.join(folder, 'data') },
    });
    let stderr = '';
    child.stderr.on('data', (chunk) => (stderr += chunk));
    const ended = new Promise((resolve) => child.on('exit', (code, signalled) => resolve(code ?? signalled)));
    try {
      await until(() => existsSync(marker) && readFileSync(marker, 'utf8').endsWith('\n') || child.exitCode !== null, 'COMMAND runs');
      assert.equal(child.exitCode, null, stderr);
      const command = Number(readFileSync(marker, 'utf8'));
      // The service's processes name the run's folder (its socket file, its settings).
      assert.ok(processesNaming(run).length > 0, 'no process of the service');
      child.kill(signal);
      assert.equal(await ended, status, stderr);
      assert.throws(() => process.kill(command, 0), 'COMMAND still runs');
      assert.deepEqual(processesNaming(run), [], 'the service still runs');
    } finally {
      if (child.exitCode === null) child.kill('SIGKILL');
      for (const pid of processesNaming(run)) process.kill(pid, 'SIGKILL');
      remove();
    }
  });
}
