import { describe, expect, it } from 'vitest';
import { clearedColumns, NO_SPAN } from '$lib/timeline/paint/frames';

describe('the device columns a partial clear covers', () => {
  // [span, CSS width, ratio, device columns] → the columns cleared.
  it.each<[string, { left: number; right: number }, number, number, number, [number, number]]>([
    ['a span reaching the right edge of a fractional width, its cut last column included', { left: 1000, right: 1103.625 }, 1103.625, 1, 1104, [1000, 1104]],
    ['the same at 1.5 device pixels a CSS pixel', { left: 1000, right: 1103.625 }, 1103.625, 1.5, 1655, [1500, 1655]],
    ['a width that rounds down: no column past the canvas', { left: 0, right: 1103.375 }, 1103.375, 1, 1103, [0, 1103]],
    ['a span inside the lane: each column it touches', { left: 200.4, right: 300.2 }, 1103.625, 1, 1104, [200, 301]],
    ['a span left of the view\'s start', { left: -8, right: 40 }, 500, 2, 1000, [0, 80]],
    ['nothing', NO_SPAN, 500, 1, 500, [0, 0]],
  ])('%s', (_what, span, width, ratio, columns, cleared) => {
    expect(clearedColumns(span, width, ratio, columns)).toEqual(cleared);
  });
});
