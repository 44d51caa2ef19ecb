// The commands of the `tracks` store, each with its forward and reverse step.
import type { Draft } from 'immer';
import { clampVolume } from '$lib/model/limits';
import { paletteAt } from '$lib/model/palette';
import type { TrackRow } from '$lib/model/types';
import type { CommandDefinition } from '$lib/store/tracker';
import type { CommandEnv } from '../env';
import { copyRow, greatestId, newRow, nextRowId, rowIds } from '../rows';

type Rows = Draft<TrackRow[]>;
type Command = CommandDefinition<TrackRow[]>;
export type TrackCommand =
  | 'addTrack' | 'removeTrack' | 'updateTrackVolume' | 'muteUpdate'
  | 'updateSolo' | 'renameTrack' | 'updateLock' | 'swapTrack';

export interface RowPosition {
  index: number;
  id: number;
}

const find = (rows: Rows, id: number) => rows.find((r) => r.id === id);

/** Rows in the order given; rows the order leaves out are dropped; positions never leave holes. */
function arrange(rows: readonly TrackRow[], order: readonly RowPosition[]): TrackRow[] {
  const placed: TrackRow[] = [];
  for (const { index, id } of order) {
    const row = rows.find((r) => r.id === id);
    if (row) placed[index] = copyRow(row);
  }
  return placed.filter((r) => r !== undefined);
}

function flagged<A extends unknown[]>(env: CommandEnv, step: (rows: Rows, ...args: A) => unknown[]): Command['forward'] {
  return (rows: Rows, ...args: unknown[]) => {
    const old = env.getFlag();
    const reverse = step(rows, ...(args as A));
    env.setFlag(true);
    return { state: rows, args: [...reverse, old] };
  };
}

export function trackCommands(env: CommandEnv): Record<TrackCommand, Command> {
  return {
    addTrack: {
      forward(rows: Rows) {
        const old = env.getFlag();
        const id = nextRowId(rowIds(rows), greatestId(rows) + 1);
        // Every row id a file can carry is taken: refused.
        if (id === undefined) return { state: rows, args: [old, false] };
        if (rows.length > 0) rows[rows.length - 1].shallow = false;
        rows.push(newRow(id, paletteAt(env.palette, id + 1), true));
        env.setFlag(true);
        return { state: rows, args: [old, true] };
      },
      reverse(rows: Rows, old: boolean, added: boolean) {
        if (!added) return rows;
        rows.pop();
        rows[rows.length - 1].shallow = true;
        env.setFlag(old);
        return rows;
      },
    },
    removeTrack: {
      // The last remaining row stays: without rows nothing could be dropped or added again.
      forward(rows: Rows, id: number) {
        const old = env.getFlag();
        const at = rows.findIndex((r) => r.id === id);
        if (at >= 0 && rows.length === 1) return { state: rows, args: [undefined, -1, old, false] };
        const removed = at < 0 ? undefined : copyRow(rows[at]);
        if (at >= 0) rows.splice(at, 1);
        env.setFlag(true);
        return { state: rows, args: [removed, at, old, true] };
      },
      // The row goes back where it was, unless its id has meanwhile been taken.
      reverse(rows: Rows, removed: TrackRow | undefined, at: number, old: boolean, done: boolean) {
        if (!done) return rows;
        if (removed && !find(rows, removed.id)) rows.splice(Math.min(at, rows.length), 0, copyRow(removed));
        env.setFlag(old);
        return rows;
      },
    },
    updateTrackVolume: {
      forward: flagged(env, (rows, id: number, volume: number) => {
        const row = find(rows, id);
        const before = row?.volume;
        // A volume that is not a number leaves the row as it is.
        if (row && Number.isFinite(volume)) row.volume = clampVolume(volume);
        return [id, before];
      }),
      reverse(rows: Rows, id: number, before: number | undefined, old: boolean) {
        const row = find(rows, id);
        if (row && before !== undefined) row.volume = before;
        env.setFlag(old);
        return rows;
      },
    },
    muteUpdate: {
      forward: flagged(env, (rows, id: number) => {
        const row = find(rows, id);
        if (row && !row.solo) row.muted = !row.muted;
        return [id];
      }),
      reverse(rows: Rows, id: number, old: boolean) {
        const row = find(rows, id);
        if (row && !row.solo) row.muted = !row.muted;
        env.setFlag(old);
        return rows;
      },
    },
    updateSolo: {
      // The row that was solo before, or null for none (row ids may be negative).
      forward: flagged(env, (rows, id: number) => {
        const before = rows.find((r) => r.solo)?.id ?? null;
        const row = find(rows, id);
        if (row) {
          row.solo = !row.solo;
          for (const r of rows) if (r !== row) r.solo = false;
        }
        return [before];
      }),
      reverse(rows: Rows, before: number | null, old: boolean) {
        for (const r of rows) r.solo = r.id === before;
        env.setFlag(old);
        return rows;
      },
    },
    renameTrack: {
      forward: flagged(env, (rows, id: number, name: string) => {
        const row = find(rows, id);
        const before = row?.name ?? '';
        if (row) row.name = String(name).trim();
        return [id, before];
      }),
      reverse(rows: Rows, id: number, before: string, old: boolean) {
        const row = find(rows, id);
        if (row) row.name = before.trim();
        env.setFlag(old);
        return rows;
      },
    },
    updateLock: {
      forward(rows: Rows, id: number) {
        const row = find(rows, id);
        if (row) row.lock = !row.lock;
        return { state: rows, args: [id] };
      },
      reverse(rows: Rows, id: number) {
        const row = find(rows, id);
        if (row) row.lock = !row.lock;
        return rows;
      },
    },
    swapTrack: {
      forward(rows: Rows, order: RowPosition[]) {
        const positions = rows.map((r, index) => ({ index, id: r.id }));
        const next = arrange(rows, order);
        const leftOut = rows.filter((r) => !next.some((n) => n.id === r.id)).map(copyRow);
        return { state: next, args: [positions, leftOut] };
      },
      // Rows the order left out come back too.
      reverse(rows: Rows, positions: RowPosition[], leftOut: TrackRow[]) {
        return arrange([...rows, ...leftOut], positions);
      },
    },
  };
}
