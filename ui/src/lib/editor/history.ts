// Whether the current tracker can undo or redo, following a change of tracker.
import type { Readable, Unsubscriber } from '$lib/store/contract';
import type { Tracker } from '$lib/store/tracker';

function follow(current: Readable<Tracker>, pick: (t: Tracker) => Readable<boolean>): Readable<boolean> {
  return {
    subscribe(run, invalidate) {
      let inner: Unsubscriber | undefined;
      const outer = current.subscribe((tracker) => {
        inner?.();
        inner = pick(tracker).subscribe(run, invalidate);
      });
      return () => {
        inner?.();
        outer();
      };
    },
  };
}

export function trackerHistory(current: Readable<Tracker>) {
  return { canUndo: follow(current, (t) => t.canUndo), canRedo: follow(current, (t) => t.canRedo) };
}
