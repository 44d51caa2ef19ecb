// The door of the local sign-in service (tools/local-auth/door.mjs): a door that cannot open its
// socket file (a missing folder, a path taken or too long for the system) starts nothing and
// says so.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { scratch, top } from './lib.js';

test('a door that cannot open its socket file starts nothing and says so', { timeout: 150000 }, () => {
  const { folder, remove } = scratch('door');
  try {
    const taken = path.join(folder, 'taken.sock');
    writeFileSync(taken, 'a file that is no socket');
    const cases = [
      ['a missing folder', path.join(folder, 'none', 'door.sock')],
      ['a path that is taken', taken],
      ['a path longer than the system allows', path.join(folder, 'x'.repeat(120))],
    ];
    for (const [what, socketPath] of cases) {
      const marker = path.join(folder, 'started');
      // The command would say it started and stay.
      const run = spawnSync(process.execPath, [path.join(top, 'tools/local-auth/door.mjs'), socketPath, '9', '--', 'sh', '-c', `echo $$ > '${marker}'; exec sleep 600`], {
        encoding: 'utf8',
        timeout: 60000,
      });
      const started = existsSync(marker);
      if (started) spawnSync('sh', ['-c', `kill "$(cat '${marker}')"`]);
      assert.equal(run.status, 125, `${what}: ${run.stderr}`);
      assert.match(run.stderr, /door: cannot open .*; nothing was started/, what);
      assert.equal(started, false, `${what}: the command was started`);
    }
  } finally {
    remove();
  }
});
