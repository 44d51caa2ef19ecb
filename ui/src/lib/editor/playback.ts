// The play bridge the editor uses: the play state, the repeat switch, the play position and
// playing or stopping through the back end. The timeline's transport shares these same
// stores; its module of the same exports may take this one's place.
import { writable } from 'svelte/store';
import { invoke } from '$lib/bridge';
import type { Pattern } from '$lib/pattern/record';
import { toasts } from '$lib/shell/toasts';

export const INVALID_PARAMETERS = 'Invalid parameters';
export const VEST_NOT_CONNECTED = 'Vest not connected';
export const INVALID_PATTERN = 'Invalid pattern';
export const NO_SAMPLE_TO_PLAY = 'You must have at least one sample to be played';

/** True after a successful play, false after a successful stop. */
export const playing = writable(false);
/** Replay from the cursor each time playing stops by itself. */
export const loopPlayback = writable(false);
/** The play position, seconds. */
export const playbackTime = writable(0);

/** Whether a track that sounds holds samples: the solo ones when any is solo, else the unmuted ones. */
export function audibleHasSamples(pattern: Pattern): boolean {
  const gui = pattern.gui?.tracks ?? [];
  const solo = gui.some((g) => g.solo);
  return pattern.tracks.some((t, i) => t.samples.length > 0 && (solo ? gui[i]?.solo === true : gui[i]?.muted !== true));
}

function playFailure(error: unknown, pattern: Pattern): unknown {
  if (error === 'InvalidParam') return INVALID_PARAMETERS;
  if (error === 'NotConnected') return VEST_NOT_CONNECTED;
  if (error === 'InvalidJson') return audibleHasSamples(pattern) ? INVALID_PATTERN : NO_SAMPLE_TO_PLAY;
  return error;
}

/** Plays the pattern from `start`; true on success. */
export async function playPattern(pattern: Pattern, start: number): Promise<boolean> {
  try {
    await invoke('plugin:sdk|play', { pattern, start });
    playing.set(true);
    return true;
  } catch (error) {
    toasts.warning(playFailure(error, pattern));
    return false;
  }
}

/** Stops everything that plays; true on success. */
export async function stopPlayback(): Promise<boolean> {
  try {
    await invoke('plugin:sdk|stop');
    playing.set(false);
    return true;
  } catch (error) {
    toasts.warning(error);
    return false;
  }
}
