// Temporary folders of one run: the pattern files, logs and answers the tests
// and benchmarks write, removed with what they hold when the process exits.
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

// The folders runFolder made, removed by one listener however many a run makes.
const folders = [];

/** A new folder of this run in the temporary directory, removed with what it holds when the process exits. */
export function runFolder(prefix) {
  const dir = mkdtempSync(path.join(os.tmpdir(), prefix));
  if (folders.length === 0) process.once('exit', () => folders.forEach((f) => rmSync(f, { recursive: true, force: true, maxRetries: 3 })));
  folders.push(dir);
  return dir;
}
