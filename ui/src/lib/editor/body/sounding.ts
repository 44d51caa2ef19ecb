// The working samples as the body view looks them up at every play position: by track and
// by time, and by id. A position then visits the few samples near it on one track, not every
// sample of the pattern; the index is made again only when the list changes.
import { loops, sampleEnd } from '$lib/model/sampleTime';
import type { SampleKey, TimelineSample } from '$lib/model/types';
import { timeIndex, type TimeIndex } from '$lib/timeline/scene/timeIndex';

export interface SoundingIndex {
  /** The first sample of the list on `track` that sounds at time t. */
  soundingAt(track: number | undefined, t: number): TimelineSample | undefined;
  /** The track of the sample `id`. */
  trackOf(id: string): number | undefined;
  /** The sample's keys by timestamp. */
  keysOf(sample: TimelineSample): readonly SampleKey[];
}

/** Whether the sample sounds at time t: from its origin to its end, without end when it loops. */
export const sounds = (s: TimelineSample, t: number): boolean => s.origin <= t && (loops(s) || sampleEnd(s) >= t);

export function soundingIndex(samples: readonly TimelineSample[]): SoundingIndex {
  const byTrack = new Map<number, TimelineSample[]>();
  const tracks = new Map<string, number>();
  for (const s of samples) {
    if (!byTrack.has(s.track)) byTrack.set(s.track, []);
    byTrack.get(s.track)!.push(s);
    if (!tracks.has(s.id)) tracks.set(s.id, s.track);
  }
  // Each track is indexed the first time a position asks for it.
  const indexes = new Map<number, TimeIndex<TimelineSample>>();
  const sorted = new Map<TimelineSample, SampleKey[]>();
  return {
    soundingAt(track, t) {
      const list = track === undefined ? undefined : byTrack.get(track);
      if (!list) return undefined;
      let index = indexes.get(track!);
      if (!index) indexes.set(track!, (index = timeIndex(list, (s) => s.origin, (s) => (loops(s) ? Infinity : sampleEnd(s)))));
      return index.near(t, t).find((s) => sounds(s, t));
    },
    trackOf: (id) => tracks.get(id),
    keysOf(sample) {
      let keys = sorted.get(sample);
      if (!keys) sorted.set(sample, (keys = [...sample.keys].sort((a, b) => a.timestamp - b.timestamp)));
      return keys;
    },
  };
}
