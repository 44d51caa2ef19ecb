// Figures derived from the document: how busy a sample is and how many samples sound at once.
import { loops, sampleEnd } from '$lib/model/sampleTime';
import type { TimelineSample, TrackRow } from '$lib/model/types';

/** Keys plus envelope points, a point within 1 ms of a key counting once. */
export function keyCount(s: Pick<TimelineSample, 'keys' | 'waypoints'>): number {
  const shared = s.keys.reduce(
    (n, k) => n + s.waypoints.filter((w) => Math.abs(w.timestamp - k.timestamp) < 0.001).length,
    0,
  );
  return s.keys.length + s.waypoints.length - shared;
}

export interface Overlap {
  value: number;
  left: number;
  right: number;
}

/** The greatest number of samples that sound together, and the interval where they do; a loop sounds until `end`. */
export function countOverlap(samples: readonly TimelineSample[], end: number): Overlap {
  const until = (s: TimelineSample) => (loops(s) ? end : sampleEnd(s));
  let best: Overlap = { value: 0, left: 0, right: 0 };
  for (const r of samples) {
    let [a, b, n] = [r.origin, until(r), 1];
    for (const f of samples) {
      if (f === r) continue;
      const e = until(f);
      if ((f.origin < b && e > a) || (e <= b && e >= a)) {
        [a, b, n] = [Math.max(a, f.origin), Math.min(b, e), n + 1];
      }
    }
    if (n > best.value) best = { value: n, left: a, right: b };
  }
  return best;
}

/** The samples that sound: those of solo rows when a row is solo, else those of existing unmuted rows. */
export function audibleSamples(samples: readonly TimelineSample[], rows: readonly TrackRow[]): TimelineSample[] {
  const solo = rows.some((r) => r.solo);
  return samples.filter((s) => {
    const row = rows.find((r) => r.id === s.track);
    return row !== undefined && (solo ? row.solo : !row.muted);
  });
}

/** The greatest end of the samples that do not loop; 0 when there is none. */
export function patternEndOf(samples: readonly TimelineSample[]): number {
  return samples.filter((s) => !loops(s)).reduce((m, s) => Math.max(m, sampleEnd(s)), 0);
}
