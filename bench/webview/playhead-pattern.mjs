// The pattern the playhead benchmarks play: n samples of one library signal on 20 tracks.
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { runFolder } from '../../tests/e2e/lib/temp.js';

const TRACKS = 20;
const LENGTH = 0.491625; // signal 14

// n samples on 20 tracks, one every 0.1 s or sparser (over at least 20 s): at most five sound
// at once, as the editor's overlap limit asks. Each has three key frames and a volume envelope.
export function patternFile(n) {
  const span = Math.max(20, n * 0.1);
  const tracks = Array.from({ length: TRACKS }, (_, t) => ({ name: `Track ${t + 1}`, volume: 100, samples: [] }));
  for (let i = 0; i < n; i++) {
    tracks[i % TRACKS].samples.push({
      timestamp: Math.round((i * span * 1000) / n) / 1000, signalIndex: 14, speed: 1, repeatCount: 1, preDelay: 0, postDelay: 0,
      maxDuration: LENGTH, repeatSpat: false,
      spatKeyframes: [0, 0.1, 0.3].map((timestamp, k) => ({ timestamp, weights: Array.from({ length: 20 }, (_, a) => ((i + k) * 31 + a * 7) % 101) })),
      volumeKeyframes: [{ timestamp: 0.05, volume: 80 }, { timestamp: 0.4, volume: 30 }],
      startCrop: 0, stopCrop: 0,
    });
  }
  const gui = { tracks: tracks.map((_, id) => ({ solo: false, muted: false, lock: false, id, color: 'bg-[#08b4e1]' })) };
  const file = path.join(runFolder('qs-bench-playhead-'), `playhead-${n}.opn`);
  writeFileSync(file, JSON.stringify({ tracks, description: '', author: '', duration: span + LENGTH, gui }));
  return file;
}
