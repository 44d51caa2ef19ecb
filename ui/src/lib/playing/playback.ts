// Playing: the transport's play and stop of the document from the cursor, a built pattern
// played and stopped through the back end, the play state, the repeat switch and the play
// position that the playback clock reports.
import { get, writable, type Writable } from 'svelte/store';
import { listen } from '$lib/bridge';
import { buildPlayedDocument } from '$lib/pattern/build';
import type { Pattern } from '$lib/model/record';
import { INVALID_JSON, INVALID_PARAM, NOT_CONNECTED, sdk } from '$lib/plugins/sdk';
import { cursor, samples, tracks } from '$lib/session';
import { toasts } from '$lib/notices/toasts';
import { DROPPED, pendingPress, press } from './presses';
import { playForm, sendForm, stagedToken } from './staging';

export const INVALID_PARAMETERS = 'Invalid parameters';
export const VEST_NOT_CONNECTED = 'Vest not connected';
export const INVALID_PATTERN = 'Invalid pattern';
export const NO_SAMPLE_TO_PLAY = 'You must have at least one sample to be played';

/** True after a successful play, false after a successful stop or an end of playing without repeat. */
export const playing = writable(false);

/** Replay from the cursor each time playing stops by itself. */
export const loopPlayback = writable(false);

/**
 * Follows a back-end event from now on; gives the function that stops following it, which
 * may be called before the bridge has finished registering the listener.
 */
export function follow<T>(event: string, handler: (payload: T) => void): () => void {
  let stop: (() => void) | undefined;
  let stopped = false;
  void listen<T>(event, (record) => handler(record.payload)).then((unlisten) => {
    if (stopped) unlisten();
    else stop = unlisten;
  });
  return () => {
    stopped = true;
    stop?.();
  };
}

export interface PlaybackTime extends Writable<number> {
  /** Follows "get_current_time"; gives the function that stops following it. */
  listen(): () => void;
}

function createPlaybackTime(): PlaybackTime {
  const { subscribe, set, update } = writable(0);
  return {
    subscribe,
    set,
    update,
    // A position that is not a number (the clock sends null for one) leaves the playhead where it is.
    listen: () => follow<unknown>('get_current_time', (t) => typeof t === 'number' && Number.isFinite(t) && set(t)),
  };
}

export const playbackTime = createPlaybackTime();

/** Whether a track that would sound holds a sample: the solo ones when any is solo, else the unmuted ones. */
export function audibleHasSamples(pattern: Pattern): boolean {
  const gui = pattern.gui?.tracks ?? [];
  const solo = gui.some((g) => g.solo);
  return pattern.tracks.some((t, i) => (solo ? gui[i]?.solo === true : gui[i]?.muted !== true) && t.samples.length > 0);
}

function playFailureText(error: unknown, pattern: Pattern): unknown {
  if (error === INVALID_PARAM) return INVALID_PARAMETERS;
  if (error === NOT_CONNECTED) return VEST_NOT_CONNECTED;
  if (error === INVALID_JSON) return audibleHasSamples(pattern) ? INVALID_PATTERN : NO_SAMPLE_TO_PLAY;
  return error;
}

const sendableTime = (t: number): boolean => Number.isFinite(Math.fround(t));

/**
 * Plays the pattern from `start`; true on success. A record the back end's reader would
 * refuse is not sent: the user is told that the pattern is invalid. A record staged ahead
 * plays by its token, once its stage has answered; a press made meanwhile drops the play.
 */
export function playPattern(pattern: Pattern, start: number): Promise<boolean> {
  return press('play', async (send) => {
    const form = sendForm(pattern);
    if (form.reason !== undefined || !sendableTime(start)) {
      toasts.warning(INVALID_PATTERN);
      return false;
    }
    const token = await stagedToken(pattern, form.text);
    try {
      const sent = await send(async () => {
        await playForm(pattern, form, token, start);
        playing.set(true);
      });
      return sent !== DROPPED;
    } catch (error) {
      toasts.warning(playFailureText(error, pattern));
      return false;
    }
  });
}

/** Stops everything that plays; true on success. */
export function stopPlayback(): Promise<boolean> {
  return press('stop', async (send) => {
    try {
      await send(async () => {
        await sdk.stop();
        playing.set(false);
      });
      return true;
    } catch (error) {
      toasts.warning(error);
      return false;
    }
  });
}

/** Builds the pattern from the document as it stands and plays it from the cursor. */
export function playDocument(): Promise<boolean> {
  return playPattern(buildPlayedDocument(get(tracks), get(samples)), get(cursor));
}

/** Stops for good: repeat goes off first, so the "stop" that follows ends playing. */
export function stopDocument(): Promise<boolean> {
  if (get(loopPlayback)) loopPlayback.set(false);
  return stopPlayback();
}

/**
 * Play when stopped, stop when playing: as last pressed while that press is on its way (a
 * second Space right after the first stops), else as the back end last answered.
 */
export function togglePlay(): Promise<boolean> {
  const on = pendingPress() ?? (get(playing) ? 'play' : 'stop');
  return on === 'play' ? stopDocument() : playDocument();
}

/** On "stop": with repeat on, play again from the cursor; otherwise playing is over. */
export function onPlaybackStopped(): void {
  if (get(loopPlayback)) void playDocument();
  else playing.set(false);
}
