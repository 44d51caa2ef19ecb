// The zoom factor of the timeline: a tracked store; it does not mark the document unsaved.
import { trackedStore } from '$lib/store/trackedStore';
import type { Tracker } from '$lib/store/tracker';

/** Zoom runs over the powers of two from 1/64 to 64. */
export const ZOOM_MAX = 64;
export const ZOOM_MIN = 1 / 64;

export function createZoomStore(tracker: Tracker) {
  return trackedStore<number, 'zoom' | 'deZoom' | 'reset'>(1, {
    name: 'zoom',
    tracker,
    commands: {
      zoom: { forward: (z: number) => ({ state: z * 2, args: [] }), reverse: (z: number) => z / 2 },
      deZoom: { forward: (z: number) => ({ state: z / 2, args: [] }), reverse: (z: number) => z * 2 },
      reset: { forward: (z: number) => ({ state: 1, args: [z] }), reverse: (_z: number, old: number) => old },
    },
  });
}
