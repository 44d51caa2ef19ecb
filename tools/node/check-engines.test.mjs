// check-engines.mjs on small locks of its own: what it passes, what it names.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const script = path.join(path.dirname(fileURLToPath(import.meta.url)), 'check-engines.mjs');
const otherOs = process.platform === 'linux' ? 'win32' : 'linux';
const fits = '>=0.1.0';
const tooNew = '>=999.0.0';

// One lock folder holding PACKAGES ({ name: entry }), and an allow-list.
function run(packages, allowed = [], lockfile = undefined) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'check-engines-'));
  try {
    const lock = lockfile ?? {
      lockfileVersion: 3,
      packages: {
        '': { name: 'fixture' },
        ...Object.fromEntries(Object.entries(packages).map(([name, entry]) => [`node_modules/${name}`, entry])),
      },
    };
    fs.mkdirSync(path.join(dir, 'app'));
    fs.writeFileSync(path.join(dir, 'app', 'package-lock.json'), JSON.stringify(lock));
    fs.writeFileSync(path.join(dir, 'allowed.json'), JSON.stringify(allowed));
    const r = spawnSync(process.execPath, [script, '--allowed', path.join(dir, 'allowed.json'), path.join(dir, 'app')], {
      encoding: 'utf8',
    });
    return { status: r.status, out: r.stdout, err: r.stderr };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

const cases = [
  {
    what: 'every range satisfied passes and counts the packages checked',
    packages: { a: { version: '1.0.0', engines: { node: fits } }, b: { version: '2.0.0' }, c: { version: '3.0.0', engines: { node: '*' } } },
    status: 0,
    out: /satisfies the engine ranges of 2 locked packages/,
  },
  {
    what: 'a package outside its range fails, named with its folder and range',
    packages: { a: { version: '1.0.0', engines: { node: fits } }, late: { version: '4.1.0', engines: { node: tooNew } } },
    status: 1,
    err: /outside the engine range of 1 locked package\(s\):\n {2}\/\S+\/app: late@4\.1\.0 asks for Node\.js >=999\.0\.0/,
  },
  {
    what: 'a range that cannot be read counts as outside',
    packages: { odd: { version: '1.0.0', engines: { node: 'not a range' } } },
    status: 1,
    err: /odd@1\.0\.0 asks for Node\.js not a range/,
  },
  {
    what: 'an allowed package passes on the Node.js the entry names, with its reason',
    packages: { late: { version: '4.1.0', engines: { node: tooNew } } },
    allowed: [{ package: 'late@4.1.0', node: fits, reason: 'only its browser half runs' }],
    status: 0,
    out: /late@4\.1\.0 asks for Node\.js >=999\.0\.0; known to work on v.*: only its browser half runs/,
  },
  {
    what: 'an allowed package fails on a Node.js the entry does not name',
    packages: { late: { version: '4.1.0', engines: { node: tooNew } } },
    allowed: [{ package: 'late@4.1.0', node: tooNew, reason: 'only on the newest' }],
    status: 1,
    err: /late@4\.1\.0 asks for Node\.js >=999\.0\.0/,
  },
  {
    what: 'another version of an allowed package is not allowed',
    packages: { late: { version: '4.2.0', engines: { node: tooNew } } },
    allowed: [{ package: 'late@4.1.0', node: fits, reason: 'checked on 4.1.0' }],
    status: 1,
    err: /lists late@4\.1\.0, which no lock holds any more[\s\S]*late@4\.2\.0 asks for/,
  },
  {
    what: "another system's binary package is not checked",
    packages: {
      'bin-other': { version: '1.0.0', os: [otherOs], engines: { node: tooNew }, optional: true },
      'bin-not-here': { version: '1.0.0', os: ['!' + process.platform], engines: { node: tooNew }, optional: true },
      'bin-cpu': { version: '1.0.0', cpu: [process.arch === 'x64' ? 'arm64' : 'x64'], engines: { node: tooNew }, optional: true },
    },
    status: 0,
    out: /satisfies the engine ranges of 0 locked packages/,
  },
  {
    what: "this system's binary package is checked",
    packages: { 'bin-here': { version: '1.0.0', os: [process.platform], cpu: [process.arch], engines: { node: tooNew } } },
    status: 1,
    err: /bin-here@1\.0\.0/,
  },
  {
    what: 'an allow-list entry without a reason is refused',
    packages: {},
    allowed: [{ package: 'a@1.0.0', node: fits }],
    status: 2,
    err: /each entry needs/,
  },
  {
    what: 'a lock without its packages (lockfileVersion 1) is refused',
    lockfile: { lockfileVersion: 1, dependencies: {} },
    status: 2,
    err: /has no "packages"/,
  },
];

for (const c of cases) {
  test(c.what, () => {
    const r = run(c.packages ?? {}, c.allowed ?? [], c.lockfile);
    assert.equal(r.status, c.status, r.out + r.err);
    if (c.out) assert.match(r.out, c.out);
    if (c.err) assert.match(r.err, c.err);
  });
}

test('the packages a folder asks for itself are named first', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'check-engines-'));
  try {
    const lock = {
      lockfileVersion: 3,
      packages: {
        '': { name: 'fixture', devDependencies: { tool: '2.0.0' } },
        'node_modules/aaa-inner': { version: '1.0.0', engines: { node: tooNew } },
        'node_modules/tool': { version: '2.0.0', engines: { node: tooNew } },
        'node_modules/other/node_modules/tool': { version: '1.0.0', engines: { node: tooNew } },
      },
    };
    fs.writeFileSync(path.join(dir, 'package-lock.json'), JSON.stringify(lock));
    fs.writeFileSync(path.join(dir, 'allowed.json'), '[]');
    const r = spawnSync(process.execPath, [script, '--allowed', path.join(dir, 'allowed.json'), dir], { encoding: 'utf8' });
    assert.equal(r.status, 1);
    const named = [...r.stderr.matchAll(/: (\S+) asks for/g)].map((m) => m[1]);
    assert.deepEqual(named, ['tool@2.0.0', 'aaa-inner@1.0.0', 'tool@1.0.0']);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('more than a dozen outside are cut to ten and counted', () => {
  const packages = Object.fromEntries(
    Array.from({ length: 15 }, (_, i) => [`p${i}`, { version: '1.0.0', engines: { node: tooNew } }]),
  );
  const r = run(packages);
  assert.equal(r.status, 1);
  assert.equal((r.err.match(/asks for Node\.js/g) ?? []).length, 10);
  assert.match(r.err, /and 5 more/);
});
