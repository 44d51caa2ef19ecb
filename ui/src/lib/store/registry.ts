// The trackers by identifier, the current one, and stores that follow the current tracker.
import { readStore, type Readable, type Unsubscriber } from './contract';
import { pathStore } from './pathStore';
import { createTracker, HISTORY_LIMIT, type Later, type Tracker, type TrackerAction } from './tracker';

export interface TrackerRegistry extends Readable<Readonly<Record<string, Tracker>>> {
  currentId: Readable<string>;
  currentTracker: Readable<Tracker>;
  addTracker(id: string): void;
  changeTracker(id: string): void;
  /** Dispatches on the current tracker. */
  dispatch(action: TrackerAction): void;
  /** Dispatches on the current tracker, its view hearing later (Tracker.dispatchHeardLater). */
  dispatchHeardLater(action: TrackerAction): void;
}

/** `later`, when given, puts off the view's hearing of every tracker's undo, redo and dispatch heard later (createTracker). */
export function createTrackerRegistry(limit: number = HISTORY_LIMIT, later?: Later): TrackerRegistry {
  const first = createTracker(limit, later);
  const trackers = pathStore<Readonly<Record<string, Tracker>>>({ '0': first });
  const currentId = pathStore('0');
  const currentTracker = pathStore(first);

  function changeTracker(id: string): void {
    const tracker = readStore(trackers)[id];
    if (!tracker) return;
    currentId.set(id);
    currentTracker.set(tracker);
  }

  return {
    subscribe: trackers.subscribe,
    currentId,
    currentTracker,
    changeTracker,
    addTracker(id) {
      if (!readStore(trackers)[id]) trackers.set({ ...readStore(trackers), [id]: createTracker(limit, later) });
      changeTracker(id);
    },
    dispatch: (action) => readStore(currentTracker).dispatch(action),
    dispatchHeardLater: (action) => readStore(currentTracker).dispatchHeardLater(action),
  };
}

/**
 * A store that reads the current tracker's store of this name; a tracker that lacks one gets
 * one made by `create`, which registers it.
 */
export function followCurrent<T>(
  registry: Pick<TrackerRegistry, 'currentTracker'>,
  name: string,
  create: (tracker: Tracker) => unknown,
): Readable<T> {
  return {
    subscribe(run, invalidate) {
      let inner: Unsubscriber | undefined;
      const outer = registry.currentTracker.subscribe((tracker) => {
        inner?.();
        if (!tracker.stores.has(name)) create(tracker);
        inner = (tracker.stores.get(name) as Readable<T>).subscribe(run, invalidate);
      });
      return () => {
        inner?.();
        outer();
      };
    },
  };
}
