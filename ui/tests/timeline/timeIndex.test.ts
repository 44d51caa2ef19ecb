import { describe, expect, it } from 'vitest';
import { SelectionType } from '$lib/model/enums';
import type { Selection } from '$lib/model/types';
import { keyMarks } from '$lib/timeline/scene/keyMarks';
import { laneIndex, showsInView } from '$lib/timeline/scene/lanes';
import { timeIndex } from '$lib/timeline/scene/timeIndex';
import { key, row, sample } from '../model/fixtures';

// Spans across and around every edge of the items: before all, on an end, on a start, inside, after all.
const spans = [[-5, -1], [-1, 0], [0, 0], [0.5, 0.7], [1, 2], [2, 2.5], [2.9, 3.1], [3, 100], [7, 9], [50, 60], [1000, 2000]];

describe('the samples by time', () => {
  it('finds exactly the items that meet a span, in the list\'s order, loops and overlaps included', () => {
    // [from, to]: unsorted, overlapping, one inside another, zero-length, without end.
    const items = [[3, 4], [0, 1], [2, 2], [0.5, 10], [5, Infinity], [1, 2], [8, 9], [-3, -2]];
    const index = timeIndex(items, (i) => i[0], (i) => i[1]);
    for (const [start, end] of spans) {
      expect(index.near(start, end), `${start}..${end}`).toEqual(items.filter(([a, b]) => a <= end && b >= start));
    }
  });

  it('looks at every item when a time is not a number', () => {
    const items = [[0, 1], [NaN, 2], [5, 6]];
    expect(timeIndex(items, (i) => i[0], (i) => i[1]).near(10, 11)).toEqual(items);
  });

  it('gives a lane the blocks in view that a walk of all its samples gives', () => {
    const lane = [
      sample({ origin: 3, duration: 0.5 }),
      sample({ origin: 0, duration: 1, repeatCount: 3, startCrop: 0.2, stopCrop: 0.8 }),
      sample({ origin: 2, duration: 0 }),
      sample({ origin: 6, duration: 1, repeatCount: 0 }),
      sample({ origin: 1, duration: 2, speed: 4 }),
      sample({ origin: 9, duration: 0.5, speed: 0.25 }),
    ];
    const index = laneIndex(lane);
    for (const [start, end] of spans) {
      const shows = (s: (typeof lane)[number]) => showsInView(s, start, end);
      expect(index.near(start, end).filter(shows), `${start}..${end}`).toEqual(lane.filter(shows));
    }
  });

  it('gives the ruler the diamonds of keys just outside the view, whether or not their sample loops', () => {
    const view = { start: 10, end: 20, width: 1000 };
    // At 100 px a second a selected key's diamond (12.8 px at 16 px a rem) reaches 0.064 s beyond its key.
    const before = sample({ id: 'before', origin: 9, duration: 0.95, keys: [key(0.95, 100, 'edge')] });
    const loop = sample({ id: 'loop', origin: 19.99, duration: 1, repeatCount: 0, keys: [key(0.02, 100, 'l0')] });
    const far = sample({ id: 'far', origin: 30, duration: 1, keys: [key(0, 100, 'far0')] });
    const inside = sample({ id: 'in', origin: 12, duration: 1, speed: 0.5, keys: [key(0, 100, 'i0'), key(0.9, 100, 'i1')] });
    const selected: Selection = { type: SelectionType.Keyframe, selection: { ...before.keys[0], sample: 'before' } };
    const marks = keyMarks([inside, far, before, loop], [row(0)], selected, view, 16).map((m) => m.key.id);
    expect(marks).toEqual(['i0', 'i1', 'edge', 'l0']);
  });
});
