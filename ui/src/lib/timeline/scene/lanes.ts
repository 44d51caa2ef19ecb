// The lanes of the timeline: which rows and samples show, their colours, where a library
// effect lands when it is dropped, and whether the lanes' "Paste" may place the clipboard.
import { uniformVolumes } from '$lib/model/actuators';
import { copySample } from '$lib/model/copy';
import { paletteAt } from '$lib/model/palette';
import { samplesCollide } from '$lib/model/placement';
import { loops, sampleEnd } from '$lib/model/sampleTime';
import type { EffectInfo } from '$lib/model/effects';
import type { TimelineSample, TrackRow } from '$lib/model/types';
import type { View } from '$lib/view/geometry';
import { timeIndex, type TimeIndex } from './timeIndex';

/** Every row repeats every 6 rem: 5.625 rem of lane and 0.375 rem of gap. */
export const ROW_REM = 5.625;
export const ROW_PITCH_REM = 6;

export const GREYED = 'bg-[#555555]';

/** A row's colour class: its own, or the palette's entry for its id. */
export function rowColor(row: Pick<TrackRow, 'id' | 'color'>, palette: readonly string[]): string {
  return row.color || paletteAt(palette, row.id);
}

/** The rows drawn: every row but the placeholder. */
export const shownRows = (rows: readonly TrackRow[]): TrackRow[] => rows.filter((r) => !r.shallow);

/** Whether a sample of a lane shows in the view from `start` to `end`. */
export function showsInView(s: TimelineSample, start: number, end: number): boolean {
  if (loops(s)) return s.origin < end;
  const e = sampleEnd(s);
  return (e > start && e < end) || (s.origin >= start && s.origin <= end) || (s.origin <= start && e >= end);
}

/** The samples of a lane by the time they cover: those that may show in a view are found without visiting the rest. */
export const laneIndex = (samples: readonly TimelineSample[]): TimeIndex<TimelineSample> =>
  timeIndex(
    samples,
    (s) => Math.min(s.origin, sampleEnd(s)),
    (s) => (loops(s) ? Infinity : Math.max(s.origin, sampleEnd(s))),
  );

/**
 * Whether a block gets an element that takes the pointer: when it is wider than 1 rem. The
 * handles, each 1 rem wide and half over the block, would cover a narrower one whole; such a
 * block is pressed where it is painted, and gets its element once it is selected.
 */
export const pressable = (box: { width: number }, rem: number): boolean => box.width > rem;

/** The colour given to a row's blocks: grey when it is muted, locked or silenced by another's solo, unless it is solo. */
export function blockColor(row: TrackRow, rows: readonly TrackRow[], palette: readonly string[]): string {
  const otherSolo = rows.some((r) => r.solo && r.id !== row.id);
  return (row.muted || row.lock || otherSolo) && !row.solo ? GREYED : rowColor(row, palette);
}

/** A new sample of a library effect at `origin`: one key at time 0 with all 20 volumes at 100. */
export function librarySample(effect: EffectInfo, origin: number, track: number, newId: () => string): TimelineSample {
  return {
    duration: effect.duration,
    origin,
    signalIndex: effect.signalIndex,
    name: effect.name,
    id: newId(),
    repeatCount: 1,
    speed: 1,
    startCrop: 0,
    stopCrop: 0,
    waypoints: [],
    keys: [{ id: newId(), timestamp: 0, volumes: uniformVolumes(100) }],
    track,
  };
}

export interface DropPoint {
  x: number;
  y: number;
}

export interface AreaRect {
  left: number;
  top: number;
  width: number;
}

/**
 * Where a drop at page point p lands: the row under it (the placeholder below the last shown
 * row) and the time under it, never before 0.
 */
export function dropPlace(p: DropPoint, area: AreaRect, rem: number, rows: readonly TrackRow[], view: Pick<View, 'start' | 'end'>) {
  const index = Math.max(0, Math.min(Math.floor((p.y - area.top) / (ROW_PITCH_REM * rem)), rows.length - 1));
  const time = Math.max(0, view.start + ((p.x - area.left) * (view.end - view.start)) / area.width);
  return { row: rows[index] as TrackRow | undefined, time };
}

/** Copies of the clipboard's samples moved so that the earliest starts at the cursor. */
export function pastedCopies(clipboard: readonly TimelineSample[], cursor: number): TimelineSample[] {
  if (clipboard.length === 0) return [];
  const earliest = Math.min(...clipboard.map((s) => s.origin));
  return clipboard.map((s) => ({ ...copySample(s), origin: s.origin - earliest + cursor }));
}

/** A copy may be pasted on a row that exists, is not locked and holds no sample it touches. */
export function pasteFits(copies: readonly TimelineSample[], samples: readonly TimelineSample[], rows: readonly TrackRow[]): boolean {
  if (copies.length === 0) return false;
  return copies.every((c) => {
    const row = rows.find((r) => r.id === c.track);
    if (!row || row.lock) return false;
    return !samples.some((a) => a.track === c.track && samplesCollide(c, a));
  });
}
