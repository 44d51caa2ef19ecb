// The pattern the program benchmarks open: `n` samples of one library signal on 20 tracks,
// 0.75 s apart on each track, each with a volume envelope of two points.
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { runFolder } from '../../tests/e2e/lib/temp.js';

export const TRACKS = 20;
// A signal of the library with its duration.
const SIGNAL = { signalIndex: 14, maxDuration: 0.491625 };

/** Writes the pattern of `n` samples to a new temporary file, removed when the process exits; gives its path. */
export function patternFile(n) {
  const weights = Array(20).fill(100);
  const tracks = Array.from({ length: TRACKS }, (_, t) => ({ name: `track ${t}`, volume: 100, samples: [] }));
  for (let i = 0; i < n; i++) {
    const slot = Math.floor(i / TRACKS);
    tracks[i % TRACKS].samples.push({
      timestamp: slot * 0.75, ...SIGNAL, speed: 1.0, repeatCount: 1, preDelay: 0, postDelay: 0, repeatSpat: false,
      spatKeyframes: [{ timestamp: 0, weights }],
      volumeKeyframes: [{ timestamp: 0, volume: 100 }, { timestamp: 0.4, volume: 50 }],
      startCrop: 0, stopCrop: 0,
    });
  }
  const file = path.join(runFolder('qs-bench-'), `timeline-${n}.opn`);
  const gui = { tracks: tracks.map((_, id) => ({ solo: false, muted: false, lock: false, id, color: 'bg-[#65fe6f]' })) };
  writeFileSync(file, JSON.stringify({ tracks, description: '', author: '', duration: 0, gui }));
  return file;
}
