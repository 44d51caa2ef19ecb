// The pattern the open benchmarks read: n samples on 20 tracks, one after another on each track,
// of many signals (their lengths given), with crops, speeds, repeats and volume and spatial
// envelopes drawn from a fixed seed.
const r3 = (x) => Math.round(x * 1000) / 1000;

export const TRACKS = 20;

/** The text of a pattern of `n` samples, its tracks named after `name`; `durations` are the signals' lengths. */
export function patternFile(n, name, durations) {
  let seed = 11;
  const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  const tracks = Array.from({ length: TRACKS }, (_, t) => ({ name: `${name} ${t + 1}`, volume: 50 + t * 2, samples: [] }));
  const ends = new Array(TRACKS).fill(0);
  for (let g = 0; g < n; g++) {
    const t = g % TRACKS;
    const signalIndex = (g * 37) % durations.length;
    const length = durations[signalIndex];
    const cropped = next() < 0.4;
    const startCrop = cropped ? r3(length * 0.2 * next()) : 0;
    const stopCrop = cropped ? r3(length * (0.6 + 0.4 * next())) : 0;
    const speed = [1, 0.5, 1.5, 2, 0.75][g % 5];
    const repeatCount = [1, 1, 2, 3][g % 4];
    const played = (cropped ? stopCrop - startCrop : length) * repeatCount;
    const maxDuration = r3(played / speed);
    const limit = Math.max(0, played - 0.002);
    const keys = 1 + (g % 4);
    const spatKeyframes = Array.from({ length: keys }, (_, k) => ({
      timestamp: r3((limit * k) / keys),
      weights: Array.from({ length: 20 }, (_, a) => Math.floor(next() * 251)),
    }));
    const volumeKeyframes = Array.from({ length: 2 + (g % 4) }, (_, k, all) => ({
      timestamp: r3((limit * k) / (2 + (g % 4))),
      volume: Math.floor(next() * 251),
    }));
    const timestamp = r3(ends[t] + 0.05);
    ends[t] = timestamp + maxDuration;
    tracks[t].samples.push({
      timestamp, signalIndex, speed, repeatCount, preDelay: 0, postDelay: 0, maxDuration,
      repeatSpat: g % 7 === 0, spatKeyframes, volumeKeyframes, startCrop, stopCrop,
    });
  }
  const colours = ['bg-[#08b4e1]', 'bg-[#e1083c]', 'bg-[#41e108]', 'bg-[#e1c808]'];
  const gui = { tracks: tracks.map((_, id) => ({ solo: false, muted: false, lock: false, id, color: colours[id % 4] })) };
  return JSON.stringify({ tracks, description: 'bench', author: 'bench', duration: r3(Math.max(...ends)), gui });
}
