import { describe, expect, it } from 'vitest';
import { cropEndTo, cropStartTo, repeatTo, speedFromStart, speedToEnd } from '$lib/timeline/pointer/handles';
import { SPEED_MAX, SPEED_MIN } from '$lib/model/limits';
import { key, point, sample } from '../model/fixtures';

const view = { start: 0, end: 10, width: 1000 }; // 100 px per second

describe('repeating from the end handle', () => {
  it('repeats three times when dragged to three times the length', () => {
    const s = sample({ duration: 1, origin: 1 });
    expect(repeatTo({ committed: s, others: [], t: 4 }, 1)?.repeatCount).toBe(3);
    expect(repeatTo({ committed: s, others: [], t: 1.2 }, 1)).toBeUndefined();
  });

  it('stops at the last count that fits before the next sample of the row', () => {
    const s = sample({ duration: 1, origin: 0 });
    const next = sample({ origin: 2.5 });
    const d = (t: number) => ({ committed: s, others: [next], t });
    expect(repeatTo(d(2), 1)?.repeatCount).toBe(2);
    expect(repeatTo(d(3), 2)).toBeUndefined();
  });

  it('keeps the keys and points within the new passes', () => {
    const s = sample({ duration: 1, repeatCount: 3, keys: [key(0.5), key(2.5)], waypoints: [point(1.5)] });
    const r = repeatTo({ committed: s, others: [], t: 1 }, 3)!;
    expect([r.repeatCount, r.keys.map((k) => k.timestamp), r.waypoints]).toEqual([1, [0.5], []]);
  });
});

describe('elongating', () => {
  it('ends exactly where the next sample starts', () => {
    const s = sample({ duration: 2, origin: 0 });
    const next = sample({ origin: 3 });
    const speed = speedToEnd({ committed: s, others: [next], t: 5 }, 0.125)!;
    expect(speed).toBeCloseTo(2 / 3);
    expect(s.origin + 2 / speed).toBeCloseTo(3);
  });

  it('never goes past the speed limits by the pointer alone', () => {
    const s = sample({ duration: 2, origin: 0 });
    expect(speedToEnd({ committed: s, others: [], t: 0 }, 0.01)).toBe(SPEED_MAX);
    expect(speedToEnd({ committed: s, others: [], t: 10000 }, 0.125)).toBe(SPEED_MIN);
  });

  it('lengthens from the start handle by the pointer moving left, held at the limit', () => {
    const s = sample({ duration: 1, origin: 2 });
    const r = speedFromStart(s, 500, 400, view)!; // 1 s longer
    expect(r).toEqual({ speed: 0.5, fromX: 400 });
    const held = speedFromStart(s, 500, 599.99, view)!;
    expect(held.speed).toBe(SPEED_MAX);
    expect(held.fromX).not.toBe(599.99);
  });
});

describe('cropping the end', () => {
  it('leaves the sample uncropped and invalid past the signal end', () => {
    const s = sample({ duration: 2, origin: 0 });
    expect(cropEndTo({ committed: s, others: [], t: 3 }, 0.125)).toMatchObject({ stopCrop: 0, valid: false });
  });

  it('keeps at least one snap step of signal', () => {
    const s = sample({ duration: 2, origin: 1, speed: 2 });
    const r = cropEndTo({ committed: s, others: [], t: 1 }, 0.125);
    expect(r.valid).toBe(true);
    expect(r.stopCrop).toBeCloseTo(0.25); // snapStep × speed
  });

  it('stops where the next sample starts, dropping keys beyond and keeping one', () => {
    const s = sample({ duration: 4, origin: 0, keys: [key(3), key(3.5)], waypoints: [point(0.5), point(3)] });
    const r = cropEndTo({ committed: s, others: [sample({ origin: 2 })], t: 3 }, 0.125);
    expect(r.stopCrop).toBeCloseTo(2);
    expect(r.keys.map((k) => k.timestamp)).toEqual([2]);
    expect(r.waypoints.map((w) => w.timestamp)).toEqual([0.5]);
  });
});

describe('cropping the start', () => {
  it('moves the origin with the pointer and the keys with the signal', () => {
    const s = sample({ duration: 2, origin: 1, keys: [key(0.2), key(1)] });
    const r = cropStartTo({ committed: s, others: [], t: 1.5 }, 1, 1);
    expect(r).toMatchObject({ origin: 1.5, startCrop: 0.5, valid: true });
    expect(r.keys.map((k) => k.timestamp)).toEqual([0.5]);
  });

  it('starts exactly at the end of the previous sample', () => {
    const s = sample({ duration: 2, origin: 1, startCrop: 1 }); // the whole signal would start at 0
    const before = sample({ origin: 0, duration: 0.8 });
    const r = cropStartTo({ committed: s, others: [before], t: 0.5 }, 0, 1);
    expect(r.origin).toBeCloseTo(0.8);
    expect(r.startCrop).toBeCloseTo(0.8);
  });

  it('is invalid at the signal start and keeps the first key when none is left', () => {
    const s = sample({ duration: 2, origin: 1, startCrop: 0.5, keys: [key(0.1)] });
    const back = cropStartTo({ committed: s, others: [], t: 0 }, 0.5, 1);
    expect(back).toMatchObject({ startCrop: 0, origin: 0.5, valid: false });
    const late = cropStartTo({ committed: s, others: [], t: 2.2 }, 0.5, 1);
    expect(late.keys.map((k) => k.timestamp)).toEqual([0]);
  });
});
