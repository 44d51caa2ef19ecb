// Playing the document: the transport's play and stop, and what the end of a playback does.
// The editor's Space key uses the same two operations.
import { get } from 'svelte/store';
import { buildPattern } from '$lib/pattern/build';
import { cursor, samples, tracks } from '$lib/session';
import { loopPlayback, playing, playPattern, stopPlayback } from './playback';

/** Builds the pattern from the document as it stands and plays it from the cursor. */
export function playDocument(): Promise<boolean> {
  return playPattern(buildPattern(get(tracks), get(samples)), get(cursor));
}

/** Stops for good: repeat goes off first, so the "stop" that follows ends playing. */
export function stopDocument(): Promise<boolean> {
  if (get(loopPlayback)) loopPlayback.set(false);
  return stopPlayback();
}

/** Play when stopped, stop when playing. */
export function togglePlay(): Promise<boolean> {
  return get(playing) ? stopDocument() : playDocument();
}

/** On "stop": with repeat on, play again from the cursor; otherwise playing is over. */
export function onPlaybackStopped(): void {
  if (get(loopPlayback)) void playDocument();
  else playing.set(false);
}
