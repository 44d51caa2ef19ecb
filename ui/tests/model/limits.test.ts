import { describe, expect, it } from 'vitest';
import {
  clampKeyTime, clampRepeatCount, clampSpeed, clampStartCrop, clampStopCrop, keySpan, storedVolume,
} from '$lib/model/limits';
import { sample } from './fixtures';

describe('limits shared with the loader', () => {
  it('spans all passes of the cropped signal, without end for a loop', () => {
    const s = sample({ duration: 2, startCrop: 0.5, stopCrop: 1.5, repeatCount: 3 });
    expect(keySpan(s)).toBe(3);
    expect(clampKeyTime(s, 3.2)).toBe(3);
    expect(clampKeyTime(s, -1)).toBe(0);
    expect(clampKeyTime(sample({ repeatCount: 0 }), 1000)).toBe(1000);
  });

  it('keeps speeds strictly inside 0.01..100 and refuses non-numbers', () => {
    expect(clampSpeed(0.01)).toBe(0.0101);
    expect(clampSpeed(100)).toBe(99.99);
    expect(clampSpeed(Infinity)).toBe(99.99);
    expect(clampSpeed(1.5)).toBe(1.5);
    expect(clampSpeed(NaN)).toBeUndefined();
  });

  it('keeps a stop point after the start point and before the end', () => {
    expect(clampStopCrop({ duration: 2, startCrop: 1 }, 0.5)).toBe(1.01);
    expect(clampStopCrop({ duration: 2, startCrop: 0 }, 5)).toBe(1.99);
    expect(clampStopCrop({ duration: 2, startCrop: 0 }, 0)).toBe(0);
    expect(clampStopCrop({ duration: 2, startCrop: 1.995 }, 1.5)).toBe(0);
    expect(clampStartCrop({ duration: 2, stopCrop: 1 }, 1.5)).toBe(0.99);
    expect(clampStartCrop({ duration: 2, stopCrop: 0 }, -1)).toBe(0);
  });

  it('keeps repeat counts and stored volumes within their bytes', () => {
    expect(clampRepeatCount(300)).toBe(255);
    expect(clampRepeatCount(2.4)).toBe(2);
    expect(clampRepeatCount(0)).toBe(1);
    expect(storedVolume(49.6)).toBe(50);
    expect(storedVolume(251)).toBe(250);
    expect(storedVolume(-3)).toBe(0);
  });
});
