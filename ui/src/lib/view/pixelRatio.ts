// The device's pixels per CSS pixel, watched while the program runs: a media query for the
// present ratio stops matching when the window moves to a screen of another density or the
// page is zoomed, and is then made again for the new ratio. The timeline's canvases are sized
// in device pixels and paint again when it changes.
import { readable } from 'svelte/store';

type Screen = Pick<Window, 'matchMedia' | 'devicePixelRatio'>;

const ratioOf = (screen: Screen): number =>
  typeof screen.devicePixelRatio === 'number' && screen.devicePixelRatio > 0 ? screen.devicePixelRatio : 1;

/** Calls `changed` with each new ratio of `screen`; gives the function that stops watching. */
export function watchPixelRatio(screen: Screen, changed: (ratio: number) => void): () => void {
  let query: MediaQueryList | undefined;
  const onChange = () => {
    arm();
    changed(ratioOf(screen));
  };
  function arm() {
    query?.removeEventListener('change', onChange);
    query = screen.matchMedia(`(resolution: ${ratioOf(screen)}dppx)`);
    query.addEventListener('change', onChange);
  }
  arm();
  return () => query?.removeEventListener('change', onChange);
}

/** The present device pixel ratio, 1 where there is no window to ask. */
export const pixelRatio = readable(typeof window === 'undefined' ? 1 : ratioOf(window), (set) => {
  if (typeof window === 'undefined' || typeof window.matchMedia !== 'function') return;
  set(ratioOf(window));
  return watchPixelRatio(window, set);
});
