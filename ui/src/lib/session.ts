// The interface's one editing session: tracker "0" with its tracked stores (created in the
// order tracks, samples, zoom, volume), the editing state, the derived and timeline stores,
// and the pattern flows. Components import the stores they read from here.
//
// Document state is immutable and its records frozen (a loaded pattern's lists are not, and
// are never changed in place either): read it from these stores; never put it into a
// component's $state (whose proxy would write through a frozen object). Drags edit the
// working copies: plain copies of the samples with lists of their own, which hold the
// document's key and envelope point records; a drag puts a changed record in a copy's list.
import { emit } from '$lib/bridge';
import { commandEnv, createDocument } from '$lib/document/document';
import { createSamplesStore } from '$lib/document/samples/store';
import { createTracksStore } from '$lib/document/tracks/store';
import { createVolumeStore } from '$lib/document/volume';
import { createDerivedStores, createOverlap } from '$lib/derived/stores';
import { createEditingState } from '$lib/editing/state';
import { newId } from '$lib/model/ids';
import { trackPalette } from '$lib/model/palette';
import type { TimelineSample, TrackRow } from '$lib/model/types';
import { createPatternFlows } from '$lib/pattern/flows';
import { readStore } from '$lib/store/contract';
import { afterQueuedInput } from '$lib/page/inputFirst';
import { createTrackerRegistry, followCurrent } from '$lib/store/registry';
import { HISTORY_LIMIT } from '$lib/store/tracker';
import { createTimeline } from '$lib/view/stores';
import { createZoomStore } from '$lib/view/zoom';
import { toasts } from '$lib/notices/toasts';

export const editing = createEditingState((event, payload) => void emit(event, payload));
export const { currentSelection, cursor, clipboard, unsavedChanges, brushMode, brushSize, selectedViews, currentFile } = editing;

// An undo or a redo (and a drag's release) changes the document at once; the view hears of it
// once the input already on its way (a Space pressed right after Ctrl+Z) has been taken.
export const trackerRegistry = createTrackerRegistry(HISTORY_LIMIT, afterQueuedInput);
export const { currentId, currentTracker } = trackerRegistry;
const envFor = (tracker: Parameters<typeof commandEnv>[0]) => commandEnv(tracker, editing, trackPalette, newId);

/** The tracked stores of tracker "0"; their `actions` make the commands to dispatch. */
export const trackedStores = createDocument(readStore(currentTracker), envFor(readStore(currentTracker)));

export const tracks = followCurrent<TrackRow[]>(trackerRegistry, 'tracks', (t) => createTracksStore(t, envFor(t)));
export const samples = followCurrent<TimelineSample[]>(trackerRegistry, 'samples', (t) => createSamplesStore(t, envFor(t)));
export const zoom = followCurrent<number>(trackerRegistry, 'zoom', createZoomStore);
export const volume = followCurrent<number>(trackerRegistry, 'volume', createVolumeStore);

/** Runs a command on the current tracker. */
export const dispatch = trackerRegistry.dispatch;
/**
 * Runs a command on the current tracker whose view hears of it once the input already on its way
 * has been taken, as after an undo: the release of a drag whose blocks already show the edit.
 */
export const dispatchHeardLater = trackerRegistry.dispatchHeardLater;

export const { workingSamples, workingTracks, selectedKey, busiestSample, patternEnd } =
  createDerivedStores(tracks, samples, currentSelection);
export const { viewStart, timelineWidth, secondsPerUnit, viewEnd, viewMoving, scrollLength, snapStep } = createTimeline(zoom, patternEnd);
export const overlap = createOverlap(workingSamples, tracks, viewEnd);

export { toasts };
export const { savePattern, fetchSampleInfos, openPattern, openLaunchPattern, askContinue, newFile } =
  createPatternFlows({ tracks, samples, editing, dispatch, toasts });
