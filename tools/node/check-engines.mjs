// Checks that the Node.js running this script satisfies the `engines.node` range
// of every package locked in the given folders' package-lock.json files, or that
// each one it does not satisfy is listed in engines-allowed.json as known to work
// on this Node.js, with the reason.
//   node tools/node/check-engines.mjs [--quiet] [--allowed FILE] [FOLDER]...
// Without folders: the interface, the end-to-end tests, the local sign-in
// service and the npm this folder brings. --quiet prints only what is wrong;
// --allowed reads another list (the tests' own). Exits 1, naming each package,
// when one is outside its range and not allowed, or when an entry of the list
// names no locked package any more; 2 when a lock cannot be read.
// Written for old Node.js too: scripts/install-deps runs it on the system's.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import semver from 'semver';

const here = path.dirname(fileURLToPath(import.meta.url));
const top = path.resolve(here, '../..');
const defaultFolders = ['ui', 'tests/e2e', 'tools/local-auth', 'tools/node/runtime/x64', 'tools/node/runtime/arm64'];

const args = process.argv.slice(2);
let quiet = false;
let allowedFile = path.join(here, 'engines-allowed.json');
while (args[0] === '--quiet' || args[0] === '--allowed') {
  const option = args.shift();
  if (option === '--quiet') quiet = true;
  else if (args.length > 0) allowedFile = path.resolve(args.shift());
  else {
    console.error('check-engines: --allowed needs a file');
    process.exit(2);
  }
}
const folders = args.length > 0 ? args : defaultFolders.map((f) => path.join(top, f));

// A package's `os`, `cpu` or `libc` list as npm reads it: names, or "!name" to exclude.
function listAllows(list, value) {
  if (list === undefined) return true;
  const items = Array.isArray(list) ? list : [list];
  if (items.includes('!' + value)) return false;
  const wanted = items.filter((i) => !i.startsWith('!'));
  return wanted.length === 0 || wanted.includes(value);
}

function libcFamily() {
  if (process.platform !== 'linux') return undefined;
  const header = process.report && process.report.getReport().header;
  return header && header.glibcVersionRuntime ? 'glibc' : 'musl';
}

// Packages npm leaves out on this machine (other systems' binaries) do not run here.
function installsHere(entry, libc) {
  return (
    listAllows(entry.os, process.platform) &&
    listAllows(entry.cpu, process.arch) &&
    (entry.libc === undefined || libc === undefined || listAllows(entry.libc, libc))
  );
}

function lockedPackages(folder) {
  const file = path.join(folder, 'package-lock.json');
  const lock = JSON.parse(fs.readFileSync(file, 'utf8'));
  if (!lock.packages || typeof lock.packages !== 'object') {
    throw new Error(`${file} has no "packages" (lockfileVersion 2 or later is needed)`);
  }
  const root = lock.packages[''] || {};
  const wanted = { ...root.dependencies, ...root.devDependencies, ...root.optionalDependencies };
  const seen = new Map();
  for (const [where, entry] of Object.entries(lock.packages)) {
    if (where === '' || entry.link) continue;
    const name = entry.name || where.slice(where.lastIndexOf('node_modules/') + 'node_modules/'.length);
    const direct = where === `node_modules/${name}` && name in wanted;
    seen.set(`${name}@${entry.version}`, { name, version: entry.version, entry, direct });
  }
  return [...seen.values()];
}

function readAllowed(file) {
  const list = JSON.parse(fs.readFileSync(file, 'utf8'));
  for (const item of list) {
    if (!item.package || !item.node || !item.reason || !semver.validRange(item.node)) {
      throw new Error(`${file}: each entry needs "package" (name@version), a valid "node" range and a "reason"`);
    }
  }
  return list;
}

const node = process.version;
const where = (folder) => {
  const inside = path.relative(top, folder);
  return inside.startsWith('..') || path.isAbsolute(inside) ? folder : inside || '.';
};
let allowed;
let locks;
try {
  allowed = readAllowed(allowedFile);
  locks = folders.filter((f) => fs.existsSync(path.join(f, 'package-lock.json'))).map((f) => ({ folder: f, packages: lockedPackages(f) }));
} catch (err) {
  console.error(`check-engines: ${err.message}`);
  process.exit(2);
}

const libc = libcFamily();
const outside = [];
const knownToWork = [];
const locked = new Set();
let checked = 0;
for (const { folder, packages } of locks) {
  for (const { name, version, entry, direct } of packages) {
    locked.add(`${name}@${version}`);
    const range = entry.engines && entry.engines.node;
    if (typeof range !== 'string' || !installsHere(entry, libc)) continue;
    checked += 1;
    if (semver.validRange(range) && semver.satisfies(node, range)) continue;
    const found = { folder: where(folder), id: `${name}@${version}`, range, direct };
    const allow = allowed.find((a) => a.package === found.id && semver.satisfies(node, a.node));
    if (allow) knownToWork.push({ ...found, reason: allow.reason });
    else outside.push(found);
  }
}
const stale = allowed.filter((a) => !locked.has(a.package));

const used = `Node.js ${node} (${process.execPath})`;
const names = locks.map((l) => where(l.folder)).join(', ');
if (!quiet || outside.length > 0 || stale.length > 0) {
  for (const k of knownToWork) {
    console.log(`check-engines: ${k.folder}: ${k.id} asks for Node.js ${k.range}; known to work on ${node}: ${k.reason}`);
  }
}
for (const s of stale) {
  console.error(`check-engines: ${path.basename(allowedFile)} lists ${s.package}, which no lock holds any more: remove or update the entry`);
}
if (outside.length > 0) {
  console.error(`check-engines: ${used} is outside the engine range of ${outside.length} locked package(s):`);
  // The packages each folder asks for come first; the first few say enough,
  // the rest are counted.
  outside.sort((a, b) => Number(b.direct) - Number(a.direct));
  const shown = outside.length > 12 ? outside.slice(0, 10) : outside;
  for (const o of shown) console.error(`  ${o.folder}: ${o.id} asks for Node.js ${o.range}`);
  if (shown.length < outside.length) console.error(`  and ${outside.length - shown.length} more`);
}
if (outside.length > 0 || stale.length > 0) process.exit(1);
if (!quiet) console.log(`check-engines: ${used} satisfies the engine ranges of ${checked} locked packages (${names})`);
