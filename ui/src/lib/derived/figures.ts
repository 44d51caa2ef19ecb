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

/**
 * The greatest number of samples that sound together, and the interval where they do; a loop
 * sounds until `end`. For each sample, the others are taken in list order, and each one that
 * meets the interval left so far narrows it. Only samples whose span meets the sample's own can
 * ever narrow it, so those are found through a list ordered by start instead of walking all.
 */
export function countOverlap(samples: readonly TimelineSample[], end: number): Overlap {
  const from = samples.map((s) => s.origin);
  const to = samples.map((s) => (loops(s) ? end : sampleEnd(s)));
  const lo = from.map((f, i) => Math.min(f, to[i]));
  const hi = from.map((f, i) => Math.max(f, to[i]));
  const byLow = samples.map((_, i) => i).sort((x, y) => lo[x] - lo[y]);
  const widest = lo.reduce((m, l, i) => Math.max(m, hi[i] - l), 0);
  let best: Overlap = { value: 0, left: 0, right: 0 };
  samples.forEach((_, r) => {
    // The first entry whose low end could reach back to this sample's start (a second of slack
    // keeps rounding from leaving one out; the test below is exact).
    let first = 0;
    let last = byLow.length;
    while (first < last) {
      const mid = (first + last) >> 1;
      if (lo[byLow[mid]] < from[r] - widest - 1) first = mid + 1;
      else last = mid;
    }
    const meeting: number[] = [];
    for (let k = first; k < byLow.length && lo[byLow[k]] <= to[r]; k++) {
      const f = byLow[k];
      if (f !== r && hi[f] >= from[r]) meeting.push(f);
    }
    meeting.sort((x, y) => x - y);
    let [a, b, n] = [from[r], to[r], 1];
    for (const f of meeting) {
      const e = to[f];
      if ((from[f] < b && e > a) || (e <= b && e >= a)) {
        [a, b, n] = [Math.max(a, from[f]), Math.min(b, e), n + 1];
      }
    }
    if (n > best.value) best = { value: n, left: a, right: b };
  });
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
