import { describe, expect, it } from 'vitest';
import { columns, croppedRange, croppedValues, loopColumns, loopRange, strokeColor, tiling } from '$lib/timeline/paint/waveform';
import { sample } from '../model/fixtures';

const view = (start: number, end: number, width = 200) => ({ start, end, width });
const ramp = (n: number) => Array.from({ length: n }, (_, i) => i % 256);

describe('waveform columns', () => {
  it('spreads 2000 values of a 1 s sample over 200 px as 200 columns of 10', () => {
    const cols = columns(ramp(2000), 200);
    expect(cols).toHaveLength(200);
    expect(cols.every((c) => c.count === 10)).toBe(true);
    expect(cols.map((c) => c.x).slice(0, 3)).toEqual([0, 1, 2]);
    // The first column holds values 0..9.
    expect([cols[0].lo, cols[0].hi]).toEqual([0, 9 / 255]);
  });

  it('gives each remaining column its even share of the remaining values', () => {
    const cols = columns(ramp(10), 4);
    expect(cols.map((c) => c.count)).toEqual([3, 2, 3, 2]);
    expect(cols.reduce((n, c) => n + c.count, 0)).toBe(10);
  });

  it('takes fewer columns than pixels when there are fewer values', () => {
    const cols = columns([0, 255, 0], 30);
    expect(cols.map((c) => c.x)).toEqual([0, 10, 20]);
  });

  it('draws only the cropped values: 0.2..0.7 s is indices 400 to 1399', () => {
    const data = Array.from({ length: 2000 }, (_, i) => i);
    const values = croppedValues(data, { startCrop: 0.2, stopCrop: 0.7 });
    expect([values.length, values[0], values.at(-1)]).toEqual([1000, 400, 1399]);
    expect(croppedValues(data, { startCrop: 0.5, stopCrop: 0 })).toHaveLength(1000);
  });

  it.each([
    ['a crop inside the values', 0.2, 0.7],
    ['no stop crop', 0.5, 0],
    ['a stop past the values', 0.1, 3],
    ['a start past the stop', 0.8, 0.3],
    ['a start past the values', 2, 0],
  ])('gives the columns of the cropped values read in place, as of their copy: %s', (_what, startCrop, stopCrop) => {
    const data = Array.from({ length: 2000 }, (_, i) => (i * 37) % 256);
    const { from, to } = croppedRange(data, { startCrop, stopCrop });
    const copy = croppedValues(data, { startCrop, stopCrop });
    expect(to - from).toBe(copy.length);
    expect(columns(data, 150, from, to)).toEqual(columns(copy, 150));
  });

  it('strokes in the track colour, 15 points less saturated and darker', () => {
    expect(strokeColor('bg-[#ff0000]')).toBe('hsl(0, 85%, 35%)');
  });
});

describe('waveform tiling', () => {
  it('repeats a cropped sample every half second divided by its speed', () => {
    const s = sample({ duration: 1, startCrop: 0.2, stopCrop: 0.7, speed: 2, repeatCount: 3 });
    // 0.25 s per repetition on a 2 s view 200 px wide.
    expect(tiling(s, view(0, 2))).toMatchObject({ tileWidth: 25, tiles: 3, separators: true, shift: 0 });
  });

  it.each([
    [20, 3, true],
    [15, 3, false],
    [20, 1, false],
  ])('tiles of %i px repeated %i times show separators: %s', (px, count, shown) => {
    const s = sample({ duration: px / 100, repeatCount: count });
    expect(tiling(s, view(0, 2)).separators).toBe(shown);
  });

  it('shifts a loop that started long before the view to the repetition under its left edge', () => {
    const s = sample({ duration: 1, repeatCount: 0, origin: 0 });
    const t = tiling(s, view(10.25, 12.25));
    expect(t.shift).toBeCloseTo(25);
    expect(t.tiles).toBe(4);
  });
});

describe('long repetitions', () => {
  const values = ramp(2000); // one second of signal

  it('starts at the sample when it begins inside the view', () => {
    const s = sample({ duration: 1, origin: 0.5 });
    expect(loopRange(s, 2000, view(0, 1))).toEqual({ first: 0, last: 1000 });
  });

  it('cuts the repetition under the left edge and separates where the next one begins', () => {
    const s = sample({ duration: 1, repeatCount: 0, origin: 0 });
    const range = loopRange(s, 2000, view(5.5, 6.5));
    expect(range).toEqual({ first: 1000, last: 2999 });
    const cols = loopColumns(values, range, 100);
    expect(cols).toHaveLength(100);
    // The second repetition begins half way through the view.
    expect(cols.filter((c) => c.wraps).map((c) => c.x)).toEqual([50]);
    expect(cols.reduce((n, c) => n + c.count, 0)).toBe(1999);
  });

  it('ends at the last value for a sample that ends inside the view', () => {
    const s = sample({ duration: 1, repeatCount: 2, origin: 0 });
    expect(loopRange(s, 2000, view(1.5, 2.5))).toEqual({ first: 1000, last: 1999 });
  });
});
