// The samples of a list by time: which of them may meet a span of the timeline, found without
// visiting the others. A zoom or a pan over a lane of many samples then looks at those near the
// view alone; the list is indexed again only when it changes.

export interface TimeIndex<T> {
  /**
   * The items whose time from `from` to `to` (as the index was given them) meets the span from
   * `start` to `end`, ends included, in the order of the list indexed. An item whose times are
   * not numbers is always among them: the caller's own test decides.
   */
  near(start: number, end: number): T[];
}

/**
 * Indexes `items` by the time each covers, from `from(item)` to `to(item)` (Infinity for one
 * without end). The items are sorted by their start, beside the latest end reached so far,
 * which never falls: the first item that can reach a span and the last that starts before its
 * end are found by halves.
 */
export function timeIndex<T>(items: readonly T[], from: (item: T) => number, to: (item: T) => number): TimeIndex<T> {
  const starts = items.map(from);
  const ends = items.map(to);
  if (starts.some(Number.isNaN) || ends.some(Number.isNaN)) return { near: () => [...items] };
  const order = items.map((_, i) => i);
  order.sort((a, b) => starts[a] - starts[b] || a - b);
  const sortedStarts = order.map((i) => starts[i]);
  const reach: number[] = [];
  let latest = -Infinity;
  for (const i of order) reach.push((latest = Math.max(latest, ends[i])));
  // The first place whose value is not `before` the bound, or the length.
  const firstNot = (values: readonly number[], before: (v: number) => boolean) => {
    let lo = 0;
    let hi = values.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (before(values[mid])) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  };
  return {
    near(start, end) {
      const first = firstNot(reach, (r) => r < start);
      const last = firstNot(sortedStarts, (s) => s <= end);
      const picked: number[] = [];
      for (let k = first; k < last; k++) if (ends[order[k]] >= start) picked.push(order[k]);
      picked.sort((a, b) => a - b);
      return picked.map((i) => items[i]);
    },
  };
}
