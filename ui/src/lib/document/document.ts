// One editing document on one tracker: its four tracked stores, created in this order, and
// the environment their commands work in.
import { get } from 'svelte/store';
import type { EditingState } from '$lib/editing/state';
import type { TrackRow } from '$lib/model/types';
import { readStore, type Readable } from '$lib/store/contract';
import type { Tracker } from '$lib/store/tracker';
import { createZoomStore } from '$lib/view/zoom';
import type { CommandEnv } from './env';
import { createSamplesStore } from './samples/store';
import { createTracksStore } from './tracks/store';
import { createVolumeStore } from './volume';

export function commandEnv(tracker: Tracker, editing: EditingState, palette: readonly string[], newId: () => string): CommandEnv {
  return {
    getFlag: () => get(editing.unsavedChanges),
    setFlag: (v) => editing.unsavedChanges.set(v),
    getSelection: () => get(editing.currentSelection),
    setSelection: (s) => editing.currentSelection.set(s),
    setCursor: (t) => editing.cursor.set(t),
    getFile: () => get(editing.currentFile),
    setFile: (f) => editing.currentFile.set(f),
    rows: () => {
      const tracks = tracker.stores.get('tracks') as Readable<TrackRow[]> | undefined;
      return tracks ? readStore(tracks) : [];
    },
    palette,
    newId,
  };
}

export function createDocument(tracker: Tracker, env: CommandEnv) {
  return {
    tracks: createTracksStore(tracker, env),
    samples: createSamplesStore(tracker, env),
    zoom: createZoomStore(tracker),
    volume: createVolumeStore(tracker),
  };
}

export type EditingDocument = ReturnType<typeof createDocument>;
