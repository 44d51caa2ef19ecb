// Where a sample's keys and envelope points may lie, and which speeds, crops, repeat counts
// and volumes it may have. These are the limits that the back end's loader checks a pattern
// file against, so that every command, drag and save keeps to them and the program never
// writes a file that it cannot open again.
import { effectiveStop, loops } from './sampleTime';
import type { SampleTiming } from './types';

/** The loader refuses speeds at or below 0.01 and at or above 100. */
export const SPEED_MIN = 0.0101;
export const SPEED_MAX = 99.99;
/** The shortest part of a signal that cropping leaves. */
export const MIN_CROP_SPAN = 0.01;
export const REPEAT_MAX = 255;
/** Weights and envelope volumes a loaded file may hold. */
export const LOADED_VOLUME_MAX = 250;
export const EDITOR_VOLUME_MAX = 100;
/** Row identifiers travel as signed bytes. */
export const ROW_ID_MIN = -128;
export const ROW_ID_MAX = 127;

const clamp = (v: number, lo: number, hi: number): number => Math.min(hi, Math.max(lo, v));

type Span = Pick<SampleTiming, 'duration' | 'startCrop' | 'stopCrop' | 'repeatCount'>;

/** Sample time covered by all passes; keys and envelope points lie in 0..span. Infinite for a loop. */
export function keySpan(s: Span): number {
  if (loops(s)) return Infinity;
  return Math.max(0, (effectiveStop(s.duration, s.stopCrop) - s.startCrop) * s.repeatCount);
}

/** Times travel as 32-bit floats: a greater time could not be written. */
export const TIME_MAX = 3.4028234663852886e38;

/** The nearest time at which a key or envelope point of s may lie (0 for a time that is not a number). */
export function clampKeyTime(s: Span, t: number): number {
  if (Number.isNaN(t)) return 0;
  return clamp(t, 0, Math.min(keySpan(s), TIME_MAX));
}

export function keyTimeFits(s: Span, t: number): boolean {
  return t >= 0 && t <= Math.min(keySpan(s), TIME_MAX);
}

/** The nearest allowed speed; undefined for a value that is not a number. */
export function clampSpeed(speed: number): number | undefined {
  if (Number.isNaN(speed)) return undefined;
  return clamp(speed, SPEED_MIN, SPEED_MAX);
}

/**
 * A new stop point: 0 keeps the signal uncut; any other value lies between startCrop plus the
 * shortest span and 0.01 s before the signal's end (uncut when there is no such room).
 */
export function clampStopCrop(s: Pick<Span, 'duration' | 'startCrop'>, value: number): number {
  if (value === 0 || Number.isNaN(value)) return 0;
  const lo = s.startCrop + MIN_CROP_SPAN;
  const hi = s.duration - MIN_CROP_SPAN;
  if (lo > hi) return 0;
  return clamp(value, lo, hi);
}

/** A new start point: between 0 and 0.01 s before the stop point. */
export function clampStartCrop(s: Pick<Span, 'duration' | 'stopCrop'>, value: number): number {
  const hi = effectiveStop(s.duration, s.stopCrop) - MIN_CROP_SPAN;
  if (Number.isNaN(value)) return 0;
  return Math.max(0, Math.min(value, hi));
}

/** A whole number of passes, 1..255 (looping goes through its own command). */
export function clampRepeatCount(count: number): number {
  if (Number.isNaN(count)) return 1;
  return clamp(Math.round(count), 1, REPEAT_MAX);
}

/** An editor volume 0..100. */
export function clampVolume(volume: number): number {
  if (Number.isNaN(volume)) return 0;
  return clamp(volume, 0, EDITOR_VOLUME_MAX);
}

/** A whole value as a pattern file stores it: 0..250 (a loaded file may hold more than 100). */
export function storedVolume(volume: number): number {
  return clamp(Math.round(volume), 0, LOADED_VOLUME_MAX);
}
