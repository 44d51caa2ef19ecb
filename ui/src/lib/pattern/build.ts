// Building the pattern record from the track rows and samples, for saving (the editor's
// values) or for playing (volumes and weights through the decibel curve).
import { clampKeyTime, keySpan, storedVolume } from '$lib/model/limits';
import { paletteAt, trackPalette } from '$lib/model/palette';
import { loops, playingLength, sampleEnd } from '$lib/model/sampleTime';
import type { ActuatorVolume, SampleKey, TimelineSample, TrackRow } from '$lib/model/types';
import { volumeToAmplitude } from '$lib/model/volume';
import type { Keyframe, Pattern, Sample, Track, TrackData, VolumeKey } from '$lib/model/record';
import { rememberSendable, sampleUnsendable } from './sendable';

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

// The curve's values: editor volumes repeat, so each is worked out once.
const amplitudes = new Map<number, number>();
function playedLevel(v: number): number {
  let a = amplitudes.get(v);
  if (a === undefined) {
    a = Math.round(volumeToAmplitude(v));
    if (amplitudes.size < 4096) amplitudes.set(v, a);
  }
  return a;
}

/** A value as the player gets it (the curve) or as a file keeps it (whole, at most 250). */
const level = (v: number, forPlaying: boolean): number => (forPlaying ? playedLevel(v) : storedVolume(v));

/** A key's values in actuator order. */
function keyWeights(volumes: readonly ActuatorVolume[], forPlaying: boolean): number[] {
  const n = volumes.length;
  const out = new Array<number>(n);
  // The usual key holds each index 0..n-1 once: each value goes straight to its place.
  let placed = 0;
  for (let i = 0; i < n; i++) {
    const v = volumes[i];
    const at = v.index;
    if (!Number.isInteger(at) || at < 0 || at >= n || out[at] !== undefined) break;
    out[at] = level(v.volume, forPlaying);
    placed++;
  }
  if (placed === n) return out;
  return [...volumes].sort((a, b) => a.index - b.index).map((v) => level(v.volume, forPlaying));
}

function buildKeys(c: TimelineSample, keys: readonly SampleKey[], forPlaying: boolean): Keyframe[] {
  const out = new Array<Keyframe>(keys.length);
  for (let i = 0; i < keys.length; i++) {
    const k = keys[i];
    out[i] = { timestamp: clampKeyTime(c, k.timestamp), weights: keyWeights(k.volumes, forPlaying) };
  }
  return out;
}

function buildSample(c: TimelineSample, forPlaying: boolean): Sample {
  // Keys and envelope points lie where the loader accepts them: within all passes of the cropped signal.
  const spatKeyframes = buildKeys(c, c.keys, forPlaying);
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

// The document's samples are replaced, never changed in place: a played sample built from one
// is built once, and checked once for sending as it is built.
const playedSamples = new WeakMap<TimelineSample, Sample>();

function playedSample(c: TimelineSample): Sample {
  let built = playedSamples.get(c);
  if (!built) {
    built = buildSample(c, true);
    rememberSendable(built, sampleUnsendable(built));
    playedSamples.set(c, built);
  }
  return built;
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
  return build(rows, samples, fileName, forPlaying, palette, (s) => buildSample(s, forPlaying));
}

interface Played {
  rows: readonly TrackRow[];
  samples: readonly TimelineSample[];
  palette: readonly string[];
  pattern: Pattern;
}
// The records of the last few documents built, newest first: an undo gives back the very rows
// and samples of a document before it (the tracker keeps them), and so the record built and
// staged for it, with its text.
const KEPT_PLAYED = 3;
let played: Played[] = [];
const shared = new WeakSet<Pattern>();

/**
 * The record that plays the document's rows and samples (its stores' state, which is replaced
 * and never changed in place): buildPattern's for playing, built once per document. The same
 * rows and samples as one of the last few documents give back the very record built for it,
 * and a sample kept since then is not built again. Callers only read the record.
 */
export function buildPlayedDocument(
  rows: readonly TrackRow[],
  samples: readonly TimelineSample[],
  palette: readonly string[] = trackPalette,
): Pattern {
  const known = played.find((p) => p.rows === rows && p.samples === samples && p.palette === palette);
  if (known) return known.pattern;
  const pattern = build(rows, samples, undefined, true, palette, playedSample);
  played = [{ rows, samples, palette, pattern }, ...played.slice(0, KEPT_PLAYED - 1)];
  shared.add(pattern);
  return pattern;
}

/** Whether the record is one buildPlayedDocument hands out (again): nothing changes it. */
export const isSharedRecord = (p: Pattern): boolean => shared.has(p);

function build(
  rows: readonly TrackRow[],
  samples: readonly TimelineSample[],
  fileName: string | undefined,
  forPlaying: boolean,
  palette: readonly string[],
  sampleOf: (s: TimelineSample) => Sample,
): Pattern {
  // The samples of each row in document order, gathered in one pass.
  const byRow = new Map<number, Sample[]>();
  for (const r of rows) if (!byRow.has(r.id)) byRow.set(r.id, []);
  for (const s of samples) {
    const list = byRow.get(s.track);
    if (list) list.push(sampleOf(s));
  }
  const tracks: Track[] = rows.map((r, i) => ({
    color: paletteAt(palette, r.id),
    name: r.name,
    volume: trackVolume(r.volume, forPlaying),
    // Two rows with one id each get the samples of that id.
    samples: rows.findIndex((o) => o.id === r.id) === i ? byRow.get(r.id)! : [...byRow.get(r.id)!],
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
