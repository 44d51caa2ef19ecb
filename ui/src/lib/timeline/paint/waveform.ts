// The waveform under a sample block: for each pixel column the lowest and highest signal
// value that falls into it, over the cropped signal, repeated as the sample repeats.
import { hexToHsl } from '$lib/model/color';
import { colorOf } from '$lib/model/palette';
import { effectiveStop, loops } from '$lib/model/sampleTime';
import type { TimelineSample } from '$lib/model/types';
import type { View } from '$lib/view/geometry';
import type { Painter } from './drawing';

/** Signal values per second. */
export const VALUE_RATE = 2000;
export const SEPARATOR_COLOR = '#d6d6d6';

type Signal = Pick<TimelineSample, 'startCrop' | 'stopCrop'>;

/** The values of the cropped part of the signal. */
export function croppedValues(data: readonly number[], s: Signal): number[] {
  const { from, to } = croppedRange(data, s);
  return data.slice(from, to);
}

/** Where the cropped part of the signal lies in its values: from `from` up to `to` (the bounds `slice` takes). */
export function croppedRange(data: readonly number[], s: Signal): { from: number; to: number } {
  const n = data.length;
  const bound = (i: number) => (i < 0 ? Math.max(0, n + i) : Math.min(n, i));
  const from = bound(Math.round(s.startCrop * VALUE_RATE));
  const to = s.stopCrop === 0 ? n : bound(Math.round(s.stopCrop * VALUE_RATE));
  return { from, to: Math.max(from, to) };
}

/** The track colour darkened: 15 points less saturation and lightness. */
export function strokeColor(colorClass: string): string {
  const { h, s, l } = hexToHsl(colorOf(colorClass));
  return `hsl(${h}, ${s - 15}%, ${l - 15}%)`;
}

/** Signal seconds of one repetition. */
export const periodOf = (s: TimelineSample): number => effectiveStop(s.duration, s.stopCrop) - s.startCrop;

/** Lowest and highest of `count` values from unrolled index `from`, wrapping round the list. */
function extremes(values: readonly number[], from: number, count: number): { lo: number; hi: number } {
  const N = values.length;
  let lo = Infinity;
  let hi = -Infinity;
  if (from >= 0 && from + count <= N) {
    for (let i = from; i < from + count; i++) {
      const v = values[i];
      if (v < lo) lo = v;
      if (v > hi) hi = v;
    }
  } else {
    for (let i = from; i < from + count; i++) {
      const v = values[((i % N) + N) % N];
      if (v < lo) lo = v;
      if (v > hi) hi = v;
    }
  }
  return { lo: lo / 255, hi: hi / 255 };
}

export interface Column {
  x: number;
  /** Fractions 0..1 of the lowest and highest value. */
  lo: number;
  hi: number;
  count: number;
}

/**
 * n = min(width, values) columns over the values from `from` up to `to` (all of them unless
 * given); each takes its even share of the values that are left.
 */
export function columns(values: readonly number[], width: number, from = 0, to = values.length): Column[] {
  const length = to - from;
  const n = Math.min(width, length);
  const out: Column[] = [];
  let taken = 0;
  for (let j = 0; j < n; j++) {
    const count = Math.round((length - taken) / (n - j));
    const { lo, hi } = extremes(values, from + taken, count);
    taken += count;
    out.push({ x: Math.round((j * width) / n), lo, hi, count });
  }
  return out;
}

export interface Tiling {
  tileWidth: number;
  tiles: number;
  separators: boolean;
  /** Pixels the tiles are drawn left of the box: the part of the repetition under the view's left edge. */
  shift: number;
}

export function tiling(s: TimelineSample, view: View): Tiling {
  const V = view.end - view.start;
  const period = periodOf(s);
  const tileWidth = Math.max(1, Math.round(((period / s.speed) * view.width) / V));
  const tiles = loops(s) ? Math.floor((V * s.speed) / period) + 2 : s.repeatCount;
  let shift = 0;
  if (s.origin <= view.start) {
    const k = Math.floor(((view.start - s.origin) * s.speed) / period);
    const start = s.origin + (k * period) / s.speed;
    shift = ((view.start - start) * view.width) / V;
  }
  return { tileWidth, tiles, separators: s.repeatCount !== 1 && tileWidth > 15, shift };
}

/** One repetition, with its middle line and, when asked, the separator at its right edge. */
export function paintTile(p: Painter, cols: readonly Column[], width: number, height: number, color: string, separator: boolean): void {
  p.strokeStyle = color;
  p.beginPath();
  cols.forEach((c, j) => {
    if (j === 0) p.moveTo(0, Math.round(height * c.lo));
    else p.lineTo(c.x, Math.round(height * c.lo));
    p.lineTo(j === 0 ? 0 : c.x, Math.round(height * c.hi));
  });
  p.stroke();
  p.beginPath();
  p.moveTo(0, Math.round(height / 2));
  p.lineTo(width, Math.round(height / 2));
  p.stroke();
  if (separator) {
    p.strokeStyle = SEPARATOR_COLOR;
    p.beginPath();
    p.moveTo(width, 0);
    p.lineTo(width, height);
    p.stroke();
  }
}

/** The unrolled value indices a long repetition shows in the view: from A up to C. */
export function loopRange(s: TimelineSample, count: number, view: View): { first: number; last: number } {
  const { start: S, end: E } = view;
  const period = periodOf(s);
  const at = (seconds: number) => Math.round(seconds * s.speed * VALUE_RATE);
  if (s.origin >= S) return { first: 0, last: at(E - s.origin) };
  const lastStart = s.origin + (period / s.speed) * (s.repeatCount - 1);
  if (!loops(s) && s.origin + (period * s.repeatCount) / s.speed <= E) return { first: at(S - lastStart), last: count - 1 };
  const k = Math.floor(((S - s.origin) * s.speed) / period);
  const x0 = s.origin + (period * k) / s.speed;
  const x1 = x0 + period / s.speed;
  return { first: at(S - x0), last: x1 < E ? count - 1 + at(E - x1) : at(E - x0) };
}

export interface LoopColumn extends Column {
  /** A repetition begins inside this column. */
  wraps: boolean;
}

/**
 * Columns over the unrolled indices A..C, wrapping round the values: each column takes its
 * even share of what is left; a column that crosses the end of the values starts a repetition.
 */
export function loopColumns(values: readonly number[], range: { first: number; last: number }, width: number): LoopColumn[] {
  const N = values.length;
  const total = range.last - range.first;
  const R = Math.min(width, total);
  const out: LoopColumn[] = [];
  if (N === 0 || R <= 0) return out;
  let taken = 0;
  for (let k = 0; k < R; k++) {
    const count = Math.max(1, Math.round((total - taken) / (R - k)));
    const from = range.first + taken;
    const { lo, hi } = extremes(values, from, count);
    // A repetition begins where an unrolled index is a multiple of N (not at the view's first value).
    const after = Math.max(from, range.first + 1);
    const end = from + count - 1;
    const wraps = after <= end && Math.floor(end / N) > Math.floor((after - 1) / N);
    taken += count;
    out.push({ x: Math.round((width * k) / R), lo, hi, count, wraps });
  }
  return out;
}

/** The long repetition's columns, a separator wherever a repetition begins, and the middle line. */
export function paintLoop(p: Painter, cols: readonly LoopColumn[], width: number, height: number, color: string): void {
  p.strokeStyle = color;
  p.beginPath();
  cols.forEach((c, k) => {
    if (k === 0) p.moveTo(c.x, Math.round(height * c.lo));
    else p.lineTo(c.x, Math.round(height * c.lo));
    p.lineTo(c.x, Math.round(height * c.hi));
    if (c.wraps) {
      p.stroke();
      p.strokeStyle = SEPARATOR_COLOR;
      p.beginPath();
      p.moveTo(c.x, 0);
      p.lineTo(c.x, height);
      p.stroke();
      p.strokeStyle = color;
      p.beginPath();
      p.moveTo(c.x, Math.round(height * c.hi));
    }
  });
  p.stroke();
  p.beginPath();
  p.moveTo(0, Math.round(height / 2));
  p.lineTo(width, Math.round(height / 2));
  p.stroke();
}
