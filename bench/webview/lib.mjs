// Shared by the web-view benchmarks: building the interface's pages, running the bare viewer
// and taking medians of repeated runs. The machine is shared, so every figure is a median of
// several runs and the goals are read as ratios measured in the same run.
import { execFileSync, spawn } from 'node:child_process';
import path from 'node:path';

export const top = path.resolve(import.meta.dirname, '../..');
export const viewer = process.env.QS_VIEWER;
export const out = process.env.QS_BENCH_OUT;
export const reps = Number(process.env.QS_BENCH_REPS ?? 3);

export function viteBuild(config, outDir) {
  const args = ['vite', 'build', '--logLevel', 'error', '--emptyOutDir', '--outDir', outDir, ...(config ? ['-c', config] : [])];
  execFileSync('npx', ['--no-install', ...args], { cwd: path.join(top, 'ui'), stdio: ['ignore', 'ignore', 'inherit'] });
}

// One run of the viewer over `dir`/`page`; resolves with its JSON line.
export function view(dir, page, env = {}, timeoutMs = 600000) {
  return new Promise((resolve, reject) => {
    const child = spawn(viewer, [dir, page], {
      env: { ...process.env, GSETTINGS_BACKEND: 'memory', ...env },
      stdio: ['ignore', 'pipe', 'ignore'],
    });
    let text = '';
    child.stdout.on('data', (d) => (text += d));
    const timer = setTimeout(() => child.kill(), timeoutMs);
    child.on('exit', () => {
      clearTimeout(timer);
      const line = text.trim().split('\n').pop();
      try {
        resolve(JSON.parse(line));
      } catch {
        reject(new Error(`viewer gave no result for ${page}: ${text.slice(0, 200)}`));
      }
    });
  });
}

export const median = (xs) => {
  const s = xs.filter((x) => typeof x === 'number').sort((a, b) => a - b);
  return s.length ? s[Math.floor(s.length / 2)] : undefined;
};

// The median of every numeric leaf over a list of like objects.
export function medianOf(objects) {
  const first = objects[0];
  if (typeof first === 'number') return median(objects);
  if (first === null || typeof first !== 'object') return first;
  return Object.fromEntries(Object.keys(first).map((k) => [k, medianOf(objects.map((o) => o?.[k]))]));
}

export const round = (x, digits = 2) => (typeof x === 'number' ? Math.round(x * 10 ** digits) / 10 ** digits : x);
