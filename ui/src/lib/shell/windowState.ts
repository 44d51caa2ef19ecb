// The main window's size state, kept current from the back end's "resized" events.
import { writable, type Readable } from 'svelte/store';
import { listen } from '$lib/bridge';
import { checkSize, type WindowState } from '$lib/plugins/window';

export type { WindowState };

export interface WindowStateStore extends Readable<WindowState> {
  /** Starts following "resized"; resolves with the function that stops it. */
  init(): Promise<() => void>;
}

function createWindowState(): WindowStateStore {
  const { subscribe, set } = writable<WindowState>('Default');
  // Checks are numbered so that an answer overtaken by a newer one is not applied after it.
  let issued = 0;
  let applied = 0;

  async function check(): Promise<void> {
    const seq = ++issued;
    try {
      const state = await checkSize();
      if (seq <= applied) return;
      applied = seq;
      set(state);
    } catch {
      // A failed check leaves the state as it was; the next resize asks again.
    }
  }

  async function init(): Promise<() => void> {
    // A burst of resizes within one script turn asks once, after the last of them.
    let pending: ReturnType<typeof setTimeout> | undefined;
    const unlisten = await listen('resized', () => {
      clearTimeout(pending);
      pending = setTimeout(() => {
        pending = undefined;
        void check();
      }, 0);
    });
    return () => {
      clearTimeout(pending);
      unlisten();
    };
  }

  return { subscribe, init };
}

export const windowState = createWindowState();
