// The stores of the timeline's visible window of time.
import { derived, writable, type Readable } from 'svelte/store';
import { scrollLengthOf, secondsPerUnit as unitOf, snapStepOf, viewEndOf } from './geometry';
import { viewMotion } from './motion';

export function createTimeline(zoom: Readable<number>, patternEnd: Readable<number>) {
  const viewStart = writable(0);
  const timelineWidth = writable(0);
  const secondsPerUnit = derived(zoom, unitOf);
  return {
    viewStart,
    timelineWidth,
    secondsPerUnit,
    viewEnd: derived([viewStart, secondsPerUnit, timelineWidth], ([s, u, w]) => viewEndOf(s, u, w)),
    /**
     * Whether the view is on the move (motion.ts): zoomed or panned within the last frames. A
     * change of its width alone (the page's layout) moves nothing in it.
     */
    viewMoving: viewMotion(derived([viewStart, secondsPerUnit], ([s, u]) => `${s},${u}`)),
    scrollLength: derived([patternEnd, secondsPerUnit], ([end, u]) => scrollLengthOf(end, u)),
    snapStep: derived(secondsPerUnit, snapStepOf),
  };
}
