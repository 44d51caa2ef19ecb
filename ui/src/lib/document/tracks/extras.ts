// The `tracks` store's part of the commands that change several stores at once.
import type { Draft } from 'immer';
import { paletteAfter } from '$lib/model/palette';
import type { Selection, TimelineSample, TrackRow } from '$lib/model/types';
import type { FileName, Pattern } from '$lib/model/record';
import type { CommandDefinition } from '$lib/store/tracker';
import { changeFile, restoreFile, type CommandEnv, type FileChange } from '../env';
import { rowsFromPattern } from '../loaded';
import { copyRow, defaultTracks, newRow, nextRowId, rowIds } from '../rows';

type Rows = Draft<TrackRow[]>;

export function trackExtras(env: CommandEnv): Record<'loadPattern' | 'addSample' | 'reset', CommandDefinition<TrackRow[]>> {
  return {
    // The third argument, the file the pattern came from, becomes the current file; undo
    // brings back the file that belonged to the document it restores.
    loadPattern: {
      forward(rows: Rows, pattern: Pattern, _infos: unknown, file?: FileName) {
        const before = rows.map(copyRow);
        const old = env.getFlag();
        const fileChange = changeFile(env, file);
        env.setFlag(true);
        return { state: rowsFromPattern(pattern, env.palette), args: [before, old, fileChange] };
      },
      reverse(_rows: Rows, before: TrackRow[], old: boolean, fileChange: FileChange) {
        env.setFlag(old);
        restoreFile(env, fileChange);
        return before.map(copyRow);
      },
    },
    addSample: {
      forward(rows: Rows, trackId: number, sample: TimelineSample) {
        const old = env.getFlag();
        const selection = env.getSelection();
        const row = rows.find((r) => r.id === trackId);
        const id = row?.shallow ? nextRowId(rowIds(rows), trackId + 1) : undefined;
        const madeReal = row !== undefined && id !== undefined;
        if (row && id !== undefined) {
          row.shallow = false;
          rows.push(newRow(id, paletteAfter(env.palette, rows[rows.length - 1].color), true));
        }
        env.setFlag(true);
        return { state: rows, args: [sample.id, trackId, selection, old, madeReal] };
      },
      reverse(rows: Rows, _id: string, _trackId: number, selection: Selection | undefined, old: boolean, madeReal: boolean) {
        env.setFlag(old);
        if (madeReal) {
          rows.pop();
          rows[rows.length - 1].shallow = true;
        } else {
          env.setSelection(selection);
        }
        return rows;
      },
    },
    // The third argument, when given, becomes the current file; undo restores the one before.
    reset: {
      forward(_rows: Rows, samples: TimelineSample[], tracks: TrackRow[], file?: FileName) {
        const fileChange = changeFile(env, file);
        return { state: defaultTracks(env.palette), args: [samples, tracks.map(copyRow), fileChange] };
      },
      reverse(_rows: Rows, _samples: TimelineSample[], tracks: TrackRow[], fileChange: FileChange) {
        restoreFile(env, fileChange);
        return tracks.map(copyRow);
      },
    },
  };
}
