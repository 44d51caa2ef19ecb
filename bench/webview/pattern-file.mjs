// The patterns the program benchmarks open: `n` samples of one library signal on 20 tracks,
// 0.75 s apart on each track, each with a volume envelope of two points (patternFile), or a
// pattern of many signals as a designer makes one (realisticPatternFile).
import { readFileSync, writeFileSync } from 'node:fs';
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

// The library's signals with their durations, read from the program's own table.
function librarySignals() {
  const table = readFileSync(path.join(import.meta.dirname, '../../src/effects/signal_table.hpp'), 'utf8');
  return [...table.matchAll(/\{"([^"]+)", "([\d.]+)", (\d+), C::\w+\},\s*\/\/ (\d+)/g)]
    .map(([, name, duration, , index]) => ({ name, signalIndex: Number(index), maxDuration: Number(duration) }));
}

// A small generator of repeatable pseudo-random numbers in [0, 1).
function numbers(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const ms = (x) => Math.round(x * 1000) / 1000;

/**
 * A pattern as a designer makes one: on each of 20 tracks (each of its own colour) one sample
 * after another, a short gap between them, each of a signal of the library drawn at random
 * among those of 3 s or less, some cropped, some slower or quicker, some repeated, each with a
 * volume envelope of two to four points of its own. `n` samples are taken evenly from a pattern
 * of 2,000 built so (or more when `n` is larger), so that a smaller pattern spreads over the same
 * time. Writes it to a new temporary file, removed when the process exits; gives its path.
 */
export function realisticPatternFile(n) {
  const signals = librarySignals().filter((s) => s.maxDuration <= 3);
  const random = numbers(48);
  const pick = (list) => list[Math.floor(random() * list.length)];
  const perTrack = Math.max(100, Math.ceil(n / TRACKS));
  const every = perTrack / Math.ceil(n / TRACKS);
  const tracks = Array.from({ length: TRACKS }, (_, t) => {
    const samples = [];
    let time = ms(random() * 0.5);
    for (let j = 0; j < perTrack; j++) {
      const signal = pick(signals);
      const d = signal.maxDuration;
      const startCrop = random() < 0.3 ? ms(random() * 0.3 * d) : 0;
      const stopCrop = random() < 0.3 ? ms(d * (0.6 + random() * 0.35)) : 0;
      const speed = pick([1, 1, 1, 0.5, 1.5, 2]);
      const repeatCount = random() < 0.2 ? 2 + Math.floor(random() * 2) : 1;
      const period = (stopCrop || d) - startCrop;
      const points = 2 + Math.floor(random() * 3);
      const volumeKeyframes = Array.from({ length: points }, (_, k) => ({
        timestamp: ms((k * period * repeatCount) / points + random() * 0.1 * period), volume: Math.round(20 + random() * 80),
      }));
      const sample = {
        timestamp: time, signalIndex: signal.signalIndex, maxDuration: d, speed, repeatCount, preDelay: 0, postDelay: 0,
        repeatSpat: false, spatKeyframes: [{ timestamp: 0, weights: Array.from({ length: 20 }, () => Math.round(random() * 100)) }],
        volumeKeyframes, startCrop, stopCrop,
      };
      time = ms(time + (period * repeatCount) / speed + 0.05 + random() * 0.6);
      // The samples taken are spread over the track, each track from a place of its own.
      if (j >= Math.floor((t * every) / TRACKS) && (j - Math.floor((t * every) / TRACKS)) % every < 1 && samples.length < Math.ceil(n / TRACKS)) samples.push(sample);
    }
    return { name: `track ${t}`, volume: 100, samples };
  });
  let extra = tracks.reduce((k, tr) => k + tr.samples.length, 0) - n;
  for (let t = TRACKS - 1; extra > 0; t = (t + TRACKS - 1) % TRACKS, extra--) tracks[t].samples.pop();
  const file = path.join(runFolder('qs-bench-'), `realistic-${n}.opn`);
  const gui = { tracks: tracks.map((_, id) => ({ solo: false, muted: false, lock: false, id, color: null })) };
  writeFileSync(file, JSON.stringify({ tracks, description: '', author: '', duration: 0, gui }));
  return file;
}
