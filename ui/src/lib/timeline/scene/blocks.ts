// Sample blocks on a lane: where a block sits and how wide it is, and where the selected
// samples go while they are dragged.
import { placeMovedSamples, shiftedTrack } from '$lib/model/placement';
import { loops, playingLength, sampleEnd } from '$lib/model/sampleTime';
import type { SampleTiming, TimelineSample, TrackRow } from '$lib/model/types';
import type { View } from '$lib/view/geometry';
import { ROW_REM } from './lanes';

export interface BlockBox {
  left: number;
  width: number;
}

/** The block's left edge and width in pixels; a block never starts left of the view. */
export function blockBox(s: SampleTiming, view: View): BlockBox {
  const { start: S, end: E, width: W } = view;
  const V = E - S;
  const px = (seconds: number) => Math.round((seconds * W) / V);
  const left = s.origin < S ? 0 : px(s.origin - S);
  if (loops(s)) return { left, width: s.origin <= S ? W : px(E - s.origin) };
  const end = sampleEnd(s);
  if (s.origin < S && end < E) return { left, width: px(end - S) };
  if (s.origin > S && end > E) return { left, width: px(E - s.origin) };
  return { left, width: Math.round(Math.max(1, Math.min(W, (playingLength(s) * W) / V))) };
}

/**
 * The width of each of a block's two handles, centred on its edges: 1 rem, and no more than
 * half the block, so that however narrow the block, half of it stays between the handles for
 * pressing (to select and move it).
 */
export const handleWidth = (blockWidth: number, rem: number): number => Math.min(rem, blockWidth / 2);

export interface MoveInput {
  /** The committed records of the selected samples. */
  moved: readonly TimelineSample[];
  /** The working copies of every sample. */
  working: readonly TimelineSample[];
  rows: readonly TrackRow[];
  dx: number;
  dy: number;
  view: View;
  rem: number;
}

/** Rows moved by a vertical drag, kept so that every moved sample stays between the first row and the last real row. */
export function rowShiftOf(moved: readonly TimelineSample[], rows: readonly TrackRow[], dy: number, rem: number): number {
  const wanted = Math.round(dy / (ROW_REM * rem));
  const at = moved.map((s) => rows.findIndex((r) => r.id === s.track)).filter((i) => i >= 0);
  if (at.length === 0) return 0;
  const lo = -Math.min(...at);
  const hi = Math.max(lo, rows.length - 2 - Math.max(...at));
  return Math.min(hi, Math.max(lo, wanted));
}

/**
 * The places of the moved samples after a drag by (dx, dy): id → {origin, track}, or
 * undefined when they fit nowhere near there.
 */
export function movedPlaces(input: MoveInput): Map<string, { origin: number; track: number }> | undefined {
  const { moved, working, rows, dx, dy, view, rem } = input;
  const ids = new Set(moved.map((s) => s.id));
  const rowShift = rowShiftOf(moved, rows, dy, rem);
  const timeShift = (dx * (view.end - view.start)) / view.width;
  const others = working.filter((s) => !ids.has(s.id));
  const shift = placeMovedSamples(others, moved, timeShift, rows, rowShift);
  if (shift === undefined) return undefined;
  return new Map(moved.map((s) => [s.id, { origin: s.origin + shift, track: shiftedTrack(rows, s.track, rowShift) }]));
}

/** The move a release commits for the pressed sample, or undefined when it did not move. */
export function committedMove(
  working: Pick<TimelineSample, 'origin' | 'track'>,
  committed: Pick<TimelineSample, 'origin' | 'track'>,
  rows: readonly TrackRow[],
): { timeShift: number; trackShift: number } | undefined {
  const timeShift = working.origin - committed.origin;
  if (Math.abs(timeShift) < 0.001 && working.track === committed.track) return undefined;
  const index = (track: number) => rows.findIndex((r) => r.id === track);
  return { timeShift, trackShift: index(working.track) - index(committed.track) };
}
