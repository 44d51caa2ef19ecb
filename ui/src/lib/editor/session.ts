// The editor's program-wide pieces: the playing state with its bridge, the undo and redo
// availability of the current tracker, and the shortcuts wired to the editing session.
import { sendPendingEdits } from '$lib/document/pending';
import { newId } from '$lib/model/ids';
import * as session from '$lib/session';
import { textFocus } from '$lib/page/stores';
import { readStore } from '$lib/store/contract';
import { trackerHistory } from './history';
import { loopPlayback, playbackTime, playing, playPattern, stopPlayback } from '$lib/playing/playback';
import type { ShortcutDeps } from './shortcuts';

// The one play state of the program, shared with the timeline's transport.
export { loopPlayback, playbackTime, playing, playPattern, stopPlayback };

export const { canUndo, canRedo } = trackerHistory(session.currentTracker);

export const shortcutDeps: ShortcutDeps = {
  tracks: session.tracks,
  samples: session.samples,
  currentSelection: session.currentSelection,
  cursor: session.cursor,
  clipboard: session.clipboard,
  currentFile: session.currentFile,
  viewStart: session.viewStart,
  patternEnd: session.patternEnd,
  secondsPerUnit: session.secondsPerUnit,
  textFocus,
  playing,
  loopPlayback,
  canUndo,
  canRedo,
  dispatch: session.dispatch,
  undo: () => readStore(session.currentTracker).undo(),
  redo: () => readStore(session.currentTracker).redo(),
  savePattern: session.savePattern,
  openPattern: session.openPattern,
  newFile: session.newFile,
  playPattern,
  stopPlayback,
  newId,
  sendPendingEdits,
};
