// The window's busy sign: shown while a piece of work that the user waits for (an open)
// has taken longer than a moment, never for quick work, so that nothing flashes.
import { writable, type Readable } from 'svelte/store';

/** Work this quick shows no sign. */
export const BUSY_AFTER_MS = 150;

/** One piece of work the sign stands for. */
export interface BusyWork {
  /** Shows the sign at once, for work known to be long before it has lasted `after` ms. */
  now(): void;
  /** The work is over: the sign goes unless other work still shows it. */
  end(): void;
}

export interface Busy extends Readable<boolean> {
  /** Work begins: the sign shows once it has lasted `after` ms, or when told `now`. */
  begin(after?: number): BusyWork;
}

/** A busy sign of its own (tests); the page uses `busy`. */
export function createBusy(): Busy {
  const shown = writable(false);
  let showing = 0;
  return {
    subscribe: shown.subscribe,
    begin(after = BUSY_AFTER_MS) {
      let ended = false;
      let counted = false;
      const show = () => {
        if (ended || counted) return;
        counted = true;
        clearTimeout(timer);
        if (showing++ === 0) shown.set(true);
      };
      const timer = setTimeout(show, after);
      return {
        now: show,
        end: () => {
          if (ended) return;
          ended = true;
          clearTimeout(timer);
          if (counted && --showing === 0) shown.set(false);
        },
      };
    },
  };
}

export const busy = createBusy();

/** Resolves once the page has painted what the stores hold now (at once where nothing paints). */
export function painted(): Promise<void> {
  if (typeof requestAnimationFrame !== 'function') return Promise.resolve();
  return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve())));
}

/**
 * Resolves in a task of its own once the next frame is rendered: a timer queued in the frame's
 * callback fires after the web view's style, layout and paint of that frame, which nothing can
 * come between. Work continued from there runs outside the frame (work continued inside it has
 * its changes painted with it, before the canvases' painting it asks of the next frame), and
 * with no wait for a frame after it.
 */
export function rendered(): Promise<void> {
  if (typeof requestAnimationFrame !== 'function') return Promise.resolve();
  return new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
}
