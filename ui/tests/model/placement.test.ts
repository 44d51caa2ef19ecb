import { describe, expect, it } from 'vitest';
import { movedCollide, placeAddedSample, placeMovedSamples, samplesCollide } from '$lib/model/placement';
import { row, sample } from './fixtures';

const rows = [row(0), row(1), row(2, { shallow: true })];

describe('collision tests', () => {
  it.each([
    ['touching end to start', { origin: 0 }, { origin: 1 }, true, false],
    ['apart', { origin: 0 }, { origin: 1.5 }, false, false],
    ['one inside the other', { origin: 0 }, { origin: 0.5 }, true, true],
    ['same origin', { origin: 1 }, { origin: 1 }, true, true],
    ['a loop before a sample', { origin: 0, repeatCount: 0 }, { origin: 3 }, true, true],
    ['a loop after a sample', { origin: 3, repeatCount: 0 }, { origin: 0 }, false, false],
  ])('%s', (_, a, b, placing, dragging) => {
    expect(samplesCollide(sample(a), sample(b))).toBe(placing);
    expect(movedCollide(sample(a), sample(b))).toBe(dragging);
  });
});

describe('placeMovedSamples', () => {
  it('answers the wanted shift when nothing is in the way', () => {
    const moved = [sample({ origin: 2 })];
    expect(placeMovedSamples([sample({ origin: 0 })], moved, 1, rows, 0)).toBe(1);
  });

  it('limits a shift that would start a moved sample before 0', () => {
    const moved = [sample({ origin: 2 }), sample({ origin: 3 })];
    expect(placeMovedSamples([], moved, -5, rows, 0)).toBe(-2);
  });

  it('lands next to the sample in the way, at the nearest side', () => {
    const other = sample({ origin: 3, duration: 2 });
    const moved = [sample({ origin: 0 })];
    expect(placeMovedSamples([other], moved, 2.4, rows, 0)).toBe(2); // ends where other starts
    expect(placeMovedSamples([other], moved, 4.2, rows, 0)).toBe(5); // starts where other ends
  });

  it('looks at the target row', () => {
    const other = sample({ origin: 3, duration: 2, track: 1 });
    const moved = [sample({ origin: 3, track: 0 })];
    expect(placeMovedSamples([other], moved, 0.8, rows, 1)).toBe(2);
    expect(placeMovedSamples([other], moved, 0.8, rows, 0)).toBe(0.8);
  });

  it('finds no place for a loop on a track that already loops', () => {
    const other = sample({ origin: 5, repeatCount: 0 });
    expect(placeMovedSamples([other], [sample({ origin: 6, repeatCount: 0 })], 0, rows, 0)).toBeUndefined();
  });

  it('puts a dragged loop after the last end of the track', () => {
    const others = [sample({ origin: 0, duration: 2 }), sample({ origin: 3, duration: 1 })];
    expect(placeMovedSamples(others, [sample({ origin: 0.5, repeatCount: 0 })], 0, rows, 0)).toBe(3.5);
  });

  it('never lands a sample on or inside another: the same start collides, and a place is tested against every sample', () => {
    const others = [sample({ origin: 0, duration: 1 }), sample({ origin: 1.5, duration: 1 })];
    const moved = [sample({ origin: 5, duration: 1 })];
    // Beside the first sample (at 1) it would lie on the second, beside the second (at 0.5) on
    // the first: the nearest free place is after the second.
    expect(5 + placeMovedSamples(others, moved, 1.2 - 5, rows, 0)!).toBe(2.5);
    // Dragged exactly onto another's start, it goes beside it instead (before it: as near as after).
    expect(5 + placeMovedSamples([others[1]], moved, 1.5 - 5, rows, 0)!).toBe(0.5);
  });

  it('finds nothing when the nearest candidate would start a sample before 0', () => {
    const other = sample({ origin: 0.5, duration: 2 });
    expect(placeMovedSamples([other], [sample({ origin: 1 })], -0.3, rows, 0)).toBeUndefined();
    expect(placeMovedSamples([other], [sample({ origin: 1 })], 0.3, rows, 0)).toBe(1.5);
  });
});

describe('placeAddedSample', () => {
  it('moves a drop after an endless loop before the loop when there is room', () => {
    const others = [sample({ origin: 0 }), sample({ origin: 3, repeatCount: 0 })];
    expect(placeAddedSample(others, sample({ origin: 3.5 }))).toEqual([2, 1]);
  });

  it('has no room before a loop that starts too early', () => {
    const others = [sample({ origin: 0.5, repeatCount: 0 })];
    expect(placeAddedSample(others, sample({ origin: 1 }))).toEqual([]);
  });

  it('offers the end of the track to a loop, and nothing when another loops', () => {
    const others = [sample({ origin: 0, duration: 2 }), sample({ origin: 3 })];
    expect(placeAddedSample(others, sample({ origin: 1, repeatCount: 0 }))).toEqual([4]);
    expect(placeAddedSample([sample({ repeatCount: 0 })], sample({ repeatCount: 0 }))).toEqual([]);
  });

  const track = (spans: [number, number][]) => spans.map(([origin, duration]) => sample({ origin, duration }));

  it.each<[string, [number, number][], [number, number], number[]]>([
    ['onto the second of two back-to-back samples', [[1, 2.42], [3.42, 2.42]], [3.5, 2.42], [5.84]],
    ['near a sample that starts where the one before ends', [[0, 1], [1, 1]], [1.2, 1], [2]],
    ['just before a sample: ends where it starts', [[3, 1]], [2.6, 1], [2, 4]],
    ['just after a sample: starts where it ends', [[3, 1]], [3.6, 1], [4, 2]],
    ['into a gap just wide enough', [[0, 1], [2, 1]], [1.2, 1], [1, 3]],
    ['into a gap just too narrow', [[0, 1], [1.99, 1]], [1.2, 1], [2.99]],
  ])('places a drop %s', (_, spans, [origin, duration], expected) => {
    expect(placeAddedSample(track(spans), sample({ origin, duration }))).toEqual(expected);
  });

  it('keeps a place that meets the next sample up to float noise', () => {
    // 0.9 - 0.3 + 0.3 comes out a hair above 0.9
    const [first] = placeAddedSample(track([[0.9, 1]]), sample({ origin: 0.8, duration: 0.3 }));
    expect(first).toBeCloseTo(0.6, 9);
  });

  it('skips gaps that are too short', () => {
    const others = [sample({ origin: 0 }), sample({ origin: 1.5 }), sample({ origin: 4 })];
    // the gap 2.5..4 holds a 1 s sample (at its start or its end); 1..1.5 does not
    expect(placeAddedSample(others, sample({ origin: 1.2 }))).toEqual([2.5, 3, 5]);
  });
});
