// Building the pattern record from the track rows and samples, for saving (the editor's
// values) or for playing (volumes and weights through the decibel curve).
import { clampKeyTime, keySpan, storedVolume } from '$lib/model/limits';
import { paletteAt, trackPalette } from '$lib/model/palette';
import { loops, playingLength, sampleEnd } from '$lib/model/sampleTime';
import type { TimelineSample, TrackRow } from '$lib/model/types';
import { volumeToAmplitude } from '$lib/model/volume';
import type { Keyframe, Pattern, Sample, Track, TrackData, VolumeKey } from '$lib/model/record';

/**
 * t rounded up to the next millisecond (t itself when it is a whole number of them). A file
 * keeps times as 32-bit floats, which reach the page widened (0.1 as 0.10000000149011612): a t
 * that is the same 32-bit float as a whole millisecond is that millisecond, so opening and
 * saving a file leaves its times where they were.
 */
export function roundUpToMs(t: number): number {
  const ms = t * 1000;
  if (Number.isInteger(ms)) return t;
  const nearest = Math.round(ms) / 1000;
  if (Math.fround(nearest) === Math.fround(t)) return nearest;
  return Math.floor(ms + 1) / 1000;
}

function lengthOf(samples: readonly TimelineSample[]): number {
  if (samples.some(loops)) return 0;
  return samples.reduce((m, s) => Math.max(m, sampleEnd(s)), 0);
}

/** The pattern's length: that of the solo row when there is one, else of all samples off muted rows; 0 when it loops. */
export function patternDuration(samples: readonly TimelineSample[], rows: readonly TrackRow[]): number {
  const solo = rows.find((r) => r.solo);
  if (solo) return lengthOf(samples.filter((s) => s.track === solo.id));
  const muted = new Set(rows.filter((r) => r.muted).map((r) => r.id));
  return lengthOf(samples.filter((s) => !muted.has(s.track)));
}

const byTime = <T extends { timestamp: number }>(list: T[]): T[] => list.sort((a, b) => a.timestamp - b.timestamp);

/** A value as the player gets it (the curve) or as a file keeps it (whole, at most 250). */
const level = (v: number, forPlaying: boolean): number => (forPlaying ? Math.round(volumeToAmplitude(v)) : storedVolume(v));

function buildSample(c: TimelineSample, forPlaying: boolean): Sample {
  // Keys and envelope points lie where the loader accepts them: within all passes of the cropped signal.
  const spatKeyframes: Keyframe[] = c.keys.map((k) => ({
    timestamp: clampKeyTime(c, k.timestamp),
    weights: [...k.volumes].sort((a, b) => a.index - b.index).map((v) => level(v.volume, forPlaying)),
  }));
  const span = keySpan(c);
  const volumeKeyframes: VolumeKey[] = c.waypoints
    .filter((w) => w.timestamp <= span)
    .map((w) => ({ timestamp: clampKeyTime(c, w.timestamp), volume: level(w.volume, forPlaying) }));
  return {
    timestamp: roundUpToMs(c.origin),
    signalIndex: c.signalIndex,
    speed: c.speed,
    repeatCount: c.repeatCount,
    preDelay: 0,
    postDelay: 0,
    maxDuration: playingLength(c),
    repeatSpat: false,
    startCrop: c.startCrop,
    stopCrop: c.stopCrop,
    spatKeyframes: byTime(spatKeyframes),
    volumeKeyframes: byTime(volumeKeyframes),
  };
}

/** A track volume: the curve for playing; for saving the whole byte a file holds. */
const trackVolume = (v: number, forPlaying: boolean): number =>
  forPlaying ? volumeToAmplitude(v) : Math.min(255, Math.max(0, Math.round(v)));

export function buildPattern(
  rows: readonly TrackRow[],
  samples: readonly TimelineSample[],
  fileName?: string,
  forPlaying = true,
  palette: readonly string[] = trackPalette,
): Pattern {
  const tracks: Track[] = rows.map((r) => ({
    color: paletteAt(palette, r.id),
    name: r.name,
    volume: trackVolume(r.volume, forPlaying),
    samples: samples.filter((s) => s.track === r.id).map((s) => buildSample(s, forPlaying)),
  }));
  const gui: TrackData[] = rows.map((r) => ({
    muted: r.muted,
    solo: r.solo,
    lock: r.lock,
    id: r.id,
    color: r.color || paletteAt(palette, r.id),
  }));
  return {
    name: fileName ?? 'untitled.opn',
    description: '',
    author: '',
    duration: roundUpToMs(patternDuration(samples, rows)),
    tracks,
    gui: { tracks: gui },
  };
}
