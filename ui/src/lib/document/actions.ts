// The shared action creators of the commands that change several stores at once.
import { actionCreator } from '$lib/store/tracker';
import type { SampleInfos, TimelineSample, TrackRow } from '$lib/model/types';
import type { FileName, Pattern } from '$lib/model/record';

const load = actionCreator('loadPattern');
const add = actionCreator('addSample');
const clear = actionCreator('reset');

// A file argument is copied into each action: its copy names this one run of the command, which
// a redo of it runs again (see changeFile).

/** Replaces the document; `file`, when given, becomes the current file (undone with it). */
export const loadPattern = (pattern: Pattern, sampleInfos: SampleInfos, file?: FileName) =>
  file === undefined ? load(pattern, sampleInfos) : load(pattern, sampleInfos, { ...file });

export const addSample = (trackId: number, sample: TimelineSample) => add(trackId, sample);

/** Two default rows and no samples; `file`, when given, becomes the current file (undone with it). */
export const reset = (samples: readonly TimelineSample[], tracks: readonly TrackRow[], file?: FileName) =>
  file === undefined ? clear(samples, tracks) : clear(samples, tracks, { ...file });
