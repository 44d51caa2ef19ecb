// Sample-time arithmetic: cropped stop, playing length, end, absolute key time.
import type { SampleTiming } from './types';

/** Where playing stops in the signal: stopCrop, or the duration when stopCrop is 0. */
export function effectiveStop(duration: number, stopCrop: number): number {
  return stopCrop === 0 ? duration : stopCrop;
}

export function loops(sample: Pick<SampleTiming, 'repeatCount'>): boolean {
  return sample.repeatCount === 0;
}

/** Timeline seconds that the sample plays; 0 for a looping sample. */
export function playingLength(s: Omit<SampleTiming, 'origin'>): number {
  if (loops(s)) return 0;
  return ((effectiveStop(s.duration, s.stopCrop) - s.startCrop) * s.repeatCount) / s.speed;
}

/** The sample's end on the timeline; its origin when it loops. */
export function sampleEnd(s: SampleTiming): number {
  return s.origin + playingLength(s);
}

/** Timeline time of a key or waypoint; the timestamp itself without a sample. */
export function absoluteKeyTime({ timestamp, sample }: { timestamp: number; sample?: Pick<SampleTiming, 'origin' | 'speed'> }): number {
  return sample ? sample.origin + timestamp / sample.speed : timestamp;
}
