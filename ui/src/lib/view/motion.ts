// Whether the timeline's view is on the move. A zoom or a pan in several steps (the notches of
// a roll of the wheel, a drag) shows places it only passes through: the canvases paint those
// more cheaply, and their exact picture once the view has come to rest.
import { readable, type Readable } from 'svelte/store';

/**
 * Animation frames (about 400 ms) without a change of the view after which it rests: longer
 * than the gap between the notches of a designer's roll of the wheel (about 150 ms).
 */
export const REST_FRAMES = 24;

/**
 * True from each change of `view` (its first value is no change) until `frames` animation
 * frames have passed without another; false again then.
 */
export function viewMotion(view: Readable<unknown>, frames = REST_FRAMES): Readable<boolean> {
  return readable(false, (set) => {
    let first = true;
    let left = 0;
    let frame = 0;
    const tick = () => {
      left -= 1;
      if (left > 0) frame = requestAnimationFrame(tick);
      else {
        frame = 0;
        set(false);
      }
    };
    const stop = view.subscribe(() => {
      if (first) {
        first = false;
        return;
      }
      left = frames;
      set(true);
      if (!frame) frame = requestAnimationFrame(tick);
    });
    return () => {
      stop();
      cancelAnimationFrame(frame);
      frame = 0;
    };
  });
}
