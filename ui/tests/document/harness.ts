// A fresh document on its own tracker, with the base palette and counted identifiers.
import { get } from 'svelte/store';
import { createEditingState } from '$lib/editing/state';
import { commandEnv, createDocument } from '$lib/document/document';
import { basePalette } from '$lib/model/palette';
import type { TimelineSample, TrackRow } from '$lib/model/types';
import { readStore } from '$lib/store/contract';
import { createTracker, type TrackerAction } from '$lib/store/tracker';

export function harness() {
  const sent: { event: string; payload: unknown }[] = [];
  const editing = createEditingState((event, payload) => sent.push({ event, payload }));
  const tracker = createTracker();
  let n = 0;
  const newId = () => `n${++n}`;
  const env = commandEnv(tracker, editing, basePalette, newId);
  const doc = createDocument(tracker, env);
  return {
    sent,
    editing,
    tracker,
    doc,
    env,
    run: (action: TrackerAction) => tracker.dispatch(action),
    undo: () => tracker.undo(),
    redo: () => tracker.redo(),
    rows: (): TrackRow[] => readStore(doc.tracks),
    samples: (): TimelineSample[] => readStore(doc.samples),
    flag: () => get(editing.unsavedChanges),
    selection: () => get(editing.currentSelection),
    /** Puts samples in the store directly, as a load would, without an entry in the history. */
    seedSamples(samples: TimelineSample[]) {
      tracker.stores.get('samples')!.set(samples);
    },
    seedRows(rows: TrackRow[]) {
      tracker.stores.get('tracks')!.set(rows);
    },
  };
}
