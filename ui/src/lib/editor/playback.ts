// The play bridge: playing and stopping through the back end, and the playing state that
// the editor's shortcuts, the body view and the transport share.
import { writable, type Writable } from 'svelte/store';
import type { Pattern } from '$lib/pattern/record';
import type { Toasts } from '$lib/shell/toasts';
import type { Invoke } from '$lib/devices/functions';

export const PLAY_INVALID_PARAM = 'Invalid parameters';
export const PLAY_NOT_CONNECTED = 'Vest not connected';
export const PLAY_INVALID_PATTERN = 'Invalid pattern';
export const PLAY_NOTHING = 'You must have at least one sample to be played';

export interface PlaybackState {
  /** The play position, seconds. */
  playbackTime: Writable<number>;
  playing: Writable<boolean>;
  /** Replay from the cursor each time playing stops. */
  loopPlayback: Writable<boolean>;
}

export function createPlaybackState(): PlaybackState {
  return { playbackTime: writable(0), playing: writable(false), loopPlayback: writable(false) };
}

/** Whether a track that sounds holds samples: the solo ones when any is solo, else the unmuted ones. */
function audibleHasSamples(pattern: Pattern): boolean {
  const gui = pattern.gui?.tracks ?? [];
  const solo = gui.some((g) => g.solo);
  return pattern.tracks.some((t, i) => t.samples.length > 0 && (solo ? gui[i]?.solo === true : gui[i]?.muted !== true));
}

function playFailure(error: unknown, pattern: Pattern): unknown {
  if (error === 'InvalidParam') return PLAY_INVALID_PARAM;
  if (error === 'NotConnected') return PLAY_NOT_CONNECTED;
  if (error === 'InvalidJson') return audibleHasSamples(pattern) ? PLAY_INVALID_PATTERN : PLAY_NOTHING;
  return error;
}

export function createPlayBridge(state: PlaybackState, toasts: Toasts, invoke: Invoke) {
  async function playPattern(pattern: Pattern, start: number): Promise<void> {
    try {
      await invoke('plugin:sdk|play', { pattern, start });
      state.playing.set(true);
    } catch (error) {
      toasts.warning(playFailure(error, pattern));
    }
  }

  async function stopPlayback(): Promise<void> {
    try {
      await invoke('plugin:sdk|stop');
      state.playing.set(false);
    } catch (error) {
      toasts.warning(error);
    }
  }

  return { playPattern, stopPlayback };
}

export type PlayBridge = ReturnType<typeof createPlayBridge>;
