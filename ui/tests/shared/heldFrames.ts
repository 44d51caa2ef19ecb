// Animation frames held by the test: requestAnimationFrame and cancelAnimationFrame are stubbed
// for each test of the suite that calls this, and a frame runs only when the test says so.
import { afterEach, beforeEach, vi } from 'vitest';

export function heldFrames(afterEachFrame: () => void = () => {}) {
  let frames = new Map<number, FrameRequestCallback>();
  let count = 0;
  beforeEach(() => {
    frames = new Map();
    vi.stubGlobal('requestAnimationFrame', (f: FrameRequestCallback) => (frames.set(++count, f), count));
    vi.stubGlobal('cancelAnimationFrame', (id: number) => frames.delete(id));
  });
  afterEach(() => vi.unstubAllGlobals());
  return {
    /** Runs the callbacks asked for before now, as one frame. */
    next() {
      const run = [...frames.values()];
      frames = new Map();
      run.forEach((f) => f(0));
      afterEachFrame();
    },
    /** How many callbacks wait for the next frame. */
    waiting: () => frames.size,
  };
}
