// What the play-start benchmarks share: their pattern, the simulated vest's frame log and the
// program's process.
import { existsSync, readdirSync, readFileSync } from 'node:fs';

// --- the pattern: n samples on 20 tracks, at most five sounding at once ----------------------
export const TRACKS = 20;
export const LENGTH = 0.491625; // signal 14
function weights(seed) {
  return Array.from({ length: 20 }, (_, a) => (seed * 31 + a * 7) % 101);
}
export function patternFile(n) {
  const tracks = Array.from({ length: TRACKS }, (_, t) => ({ name: `Track ${t + 1}`, volume: 100, samples: [] }));
  for (let g = 0; g < n; g++) {
    tracks[g % TRACKS].samples.push({
      timestamp: Math.round(g * 100) / 1000,
      signalIndex: 14,
      speed: 1,
      repeatCount: 1,
      preDelay: 0,
      postDelay: 0,
      maxDuration: LENGTH,
      repeatSpat: false,
      spatKeyframes: [0, 0.1, 0.3].map((timestamp, k) => ({ timestamp, weights: weights(g + k) })),
      volumeKeyframes: [{ timestamp: 0.05, volume: 80 }, { timestamp: 0.4, volume: 30 }],
      startCrop: 0,
      stopCrop: 0,
    });
  }
  const gui = { tracks: tracks.map((_, id) => ({ solo: false, muted: false, lock: false, id, color: 'bg-[#08b4e1]' })) };
  const duration = Math.round(((n - 1) * 100 + LENGTH * 1000)) / 1000;
  return JSON.stringify({ tracks, description: '', author: '', duration, gui });
}

// --- the frame log -----------------------------------------------------------------------
export function firstPlayFrameAfter(log, seconds) {
  if (!existsSync(log)) return undefined;
  for (const line of readFileSync(log, 'utf8').split('\n')) {
    if (!line) continue;
    const f = JSON.parse(line);
    if (f.code === 0x01 && f.time >= seconds) return f.time;
  }
  return undefined;
}

/** The newest process of the program (QS_BINARY, or the one given). */
export function programPid(program = process.env.QS_BINARY) {
  let newest;
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0')[0] !== program) continue;
      const start = Number(readFileSync(`/proc/${entry}/stat`, 'utf8').split(') ')[1].split(' ')[19]);
      if (!newest || start > newest.start) newest = { pid: entry, start };
    } catch {
      // gone
    }
  }
  return newest?.pid;
}


// --- the editor, opened on a pattern file with the simulated vest connected ------------------
const sampleCount = (p) => p.tracks.reduce((k, t) => k + t.samples.length, 0);

/**
 * Opens the editor on `file` (n samples) with one simulated vest logging its frames to `log`,
 * and waits until its 20 tracks show, the vest is connected and the document, settled, is
 * staged (the SDK has loaded its pattern). `lib` is the end-to-end tests' editor helpers.
 * An editor that never gets there is stopped. `program`: another build of the program than QS_BINARY.
 */
export async function openStaged({ openEditor, sdkLoads, until }, file, log, n, program = undefined) {
  const ed = await openEditor({ args: [file], size: [1920, 1080], env: { ORV_SIM_DEVICES: '1001', ORV_SIM_LOG: log }, ...(program ? { program } : {}) });
  try {
    const { driver } = ed;
    await until(async () => (await driver.findElements({ css: '[data-testid="track-header"]' })).length >= TRACKS, 'the 20 tracks show', 60000);
    const status = () => driver.executeScript('return document.querySelector(\'[data-testid="status-button"]\')?.textContent ?? ""');
    await until(async () => / - CONNECTED\s*$/.test(await status()), 'the vest connects', 30000);
    await until(() => sdkLoads(ed.app.home).some((p) => sampleCount(p) === n), 'the pattern is staged', 60000);
    return ed;
  } catch (error) {
    await ed.stop();
    throw error;
  }
}
