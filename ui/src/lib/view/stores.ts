// The stores of the timeline's visible window of time.
import { derived, writable, type Readable } from 'svelte/store';
import { scrollLengthOf, secondsPerUnit as unitOf, snapStepOf, viewEndOf } from './geometry';

export function createTimeline(zoom: Readable<number>, patternEnd: Readable<number>) {
  const viewStart = writable(0);
  const timelineWidth = writable(0);
  const secondsPerUnit = derived(zoom, unitOf);
  return {
    viewStart,
    timelineWidth,
    secondsPerUnit,
    viewEnd: derived([viewStart, secondsPerUnit, timelineWidth], ([s, u, w]) => viewEndOf(s, u, w)),
    scrollLength: derived([patternEnd, secondsPerUnit], ([end, u]) => scrollLengthOf(end, u)),
    snapStep: derived(secondsPerUnit, snapStepOf),
  };
}
