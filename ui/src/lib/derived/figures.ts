// Figures derived from the document: how busy a sample is and how many samples sound at once.
import { loops, sampleEnd } from '$lib/model/sampleTime';
import type { TimelineSample, TrackRow } from '$lib/model/types';

/** Keys plus envelope points, a point within 1 ms of a key counting once. */
export function keyCount(s: Pick<TimelineSample, 'keys' | 'waypoints'>): number {
  let shared = 0;
  for (const k of s.keys) for (const w of s.waypoints) if (Math.abs(w.timestamp - k.timestamp) < 0.001) shared += 1;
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
 * ever narrow it, so those are found through the spans ordered by their low end, with the
 * greatest high end of each part of that order at hand: a part that ends before the sample
 * starts is passed over whole, however long one span of the pattern is (a loop spans it all).
 */
export function countOverlap(samples: readonly TimelineSample[], end: number): Overlap {
  const count = samples.length;
  const from = new Float64Array(count);
  const to = new Float64Array(count);
  const lo = new Float64Array(count);
  const hi = new Float64Array(count);
  samples.forEach((s, i) => {
    from[i] = s.origin;
    to[i] = loops(s) ? end : sampleEnd(s);
    lo[i] = Math.min(from[i], to[i]);
    hi[i] = Math.max(from[i], to[i]);
  });
  const byLow = Int32Array.from(samples.keys()).sort((x, y) => lo[x] - lo[y]);
  const reach = highEnds(Array.from(byLow, (i) => hi[i]));
  // The samples meeting one sample, found in the order by low end, then taken in list order.
  const meeting = new Int32Array(count);
  // Once the figure is the most spans any one time lies in, no later sample can beat it.
  const most = deepest(lo, hi);
  let best: Overlap = { value: 0, left: 0, right: 0 };
  for (let r = 0; r < count && best.value < most; r++) {
    // The entries before `last` are those whose low end is no later than this sample's end.
    let last = 0;
    let after = count;
    while (last < after) {
      const mid = (last + after) >> 1;
      if (lo[byLow[mid]] <= to[r]) last = mid + 1;
      else after = mid;
    }
    let found = 0;
    reach.reaching(last, from[r], (k) => {
      if (byLow[k] !== r) meeting[found++] = byLow[k];
    });
    // Narrowing can keep at most every sample met: when that is no more than the best so far,
    // this sample cannot give a greater figure.
    if (found + 1 <= best.value) continue;
    const ordered = meeting.subarray(0, found).sort();
    let [a, b, n] = [from[r], to[r], 1];
    for (const f of ordered) {
      const e = to[f];
      if ((from[f] < b && e > a) || (e <= b && e >= a)) {
        [a, b, n] = [Math.max(a, from[f]), Math.min(b, e), n + 1];
      }
    }
    if (n > best.value) best = { value: n, left: a, right: b };
  }
  return best;
}

/**
 * The most spans [lo, hi], ends included, that any one time lies in. It bounds the figure: the
 * interval left by narrowing lies in every span that narrowed it, so the samples counted
 * together all hold one time. A span with an end that is no number can narrow without holding
 * a time: then only the number of spans bounds it.
 */
function deepest(lo: Float64Array, hi: Float64Array): number {
  const count = lo.length;
  for (let i = 0; i < count; i++) if (Number.isNaN(lo[i]) || Number.isNaN(hi[i])) return count;
  const [starts, ends] = [lo.slice().sort(), hi.slice().sort()];
  // At each start, the spans begun by then less those ended before it.
  let most = 0;
  let ended = 0;
  for (let i = 0; i < count; i++) {
    while (ended < count && ends[ended] < starts[i]) ended++;
    most = Math.max(most, i + 1 - ended);
  }
  return most;
}

/**
 * The greatest of the values in every part of a tree over their positions, to list the
 * positions before `count` whose value is at least `least` in time proportional to how
 * many there are (times the depth), not to `count`.
 */
function highEnds(values: readonly number[]) {
  let size = 1;
  while (size < values.length) size *= 2;
  const top = new Float64Array(2 * size).fill(-Infinity);
  // A value that is no number reaches nothing, and must not hide the others of its part.
  values.forEach((v, k) => (top[size + k] = Number.isNaN(v) ? -Infinity : v));
  for (let node = size - 1; node >= 1; node--) top[node] = Math.max(top[2 * node], top[2 * node + 1]);
  // Nodes to visit, with the first position each covers and how many.
  const stack = new Float64Array(3 * (2 * 32 + 2));
  return {
    reaching(count: number, least: number, found: (position: number) => void): void {
      let depth = 0;
      stack[depth++] = 1;
      stack[depth++] = 0;
      stack[depth++] = size;
      while (depth > 0) {
        const width = stack[--depth];
        const first = stack[--depth];
        const node = stack[--depth];
        if (first >= count || !(top[node] >= least)) continue;
        if (width === 1) {
          found(first);
          continue;
        }
        const half = width / 2;
        stack[depth++] = 2 * node + 1;
        stack[depth++] = first + half;
        stack[depth++] = half;
        stack[depth++] = 2 * node;
        stack[depth++] = first;
        stack[depth++] = half;
      }
    },
  };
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
