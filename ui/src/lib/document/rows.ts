// Track rows: the default rows, new rows and their identifiers.
import { paletteAt } from '$lib/model/palette';
import { ROW_ID_MAX, ROW_ID_MIN } from '$lib/model/limits';
import type { TrackRow } from '$lib/model/types';

export function newRow(id: number, color: string, shallow: boolean): TrackRow {
  return { id, name: `Haptic ${id + 1}`, volume: 100, muted: false, solo: false, shallow, lock: false, color };
}

/** "Haptic 1" and the placeholder "Haptic 2". */
export function defaultTracks(palette: readonly string[]): TrackRow[] {
  return [newRow(0, paletteAt(palette, 0), false), newRow(1, paletteAt(palette, 1), true)];
}

export function copyRow(row: TrackRow): TrackRow {
  return { ...row };
}

export function greatestId(rows: readonly TrackRow[]): number {
  return rows.reduce((m, r) => Math.max(m, r.id), -1);
}

/**
 * The id for a new row: `preferred` when it is free and fits the signed byte that files and
 * the player carry, else the smallest free one (0 to 127, then -128 to -1); undefined when
 * every id is taken.
 */
export function nextRowId(taken: Iterable<number>, preferred: number): number | undefined {
  const used = new Set(taken);
  if (preferred >= ROW_ID_MIN && preferred <= ROW_ID_MAX && !used.has(preferred)) return preferred;
  for (let id = 0; id <= ROW_ID_MAX; id++) if (!used.has(id)) return id;
  for (let id = ROW_ID_MIN; id < 0; id++) if (!used.has(id)) return id;
  return undefined;
}

export const rowIds = (rows: readonly TrackRow[]): number[] => rows.map((r) => r.id);
