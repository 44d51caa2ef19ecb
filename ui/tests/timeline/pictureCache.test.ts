import { describe, expect, it } from 'vitest';
import { PictureCache } from '$lib/timeline/paint/pictureCache';

describe('PictureCache', () => {
  const cache = () => new PictureCache<{ px: number }>(10, (e) => e.px);

  it('forgets the least recently used beyond its budget, a use counting as recent', () => {
    const c = cache();
    c.put('a', { px: 4 });
    c.put('b', { px: 4 });
    expect(c.get('a')).toEqual({ px: 4 });
    c.put('c', { px: 4 });
    expect([c.has('a'), c.has('b'), c.has('c')]).toEqual([true, false, true]);
  });

  it('keeps the newest entry even when it alone is over the budget, and counts nothing after a clear', () => {
    const c = cache();
    c.put('a', { px: 3 });
    c.put('big', { px: 30 });
    expect([c.has('a'), c.has('big')]).toEqual([false, true]);
    c.clear();
    c.put('x', { px: 6 });
    c.put('y', { px: 4 });
    expect([c.has('x'), c.has('y')]).toEqual([true, true]);
  });
});
