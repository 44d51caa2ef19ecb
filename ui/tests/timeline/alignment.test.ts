import { describe, expect, it } from 'vitest';
import { headerLayout } from '$lib/timeline/scene/alignment';

describe('the header row over the body', () => {
  it('puts the ruler over the lanes and the toolbar over the headers, and waits for the lanes to have a size', () => {
    // A body 740 px wide at 500 whose lanes run from 545 to 1230: a 10 px scrollbar on its right.
    expect(headerLayout({ left: 500, width: 740 }, { left: 545, width: 685 })).toEqual({
      columns: '45px minmax(0, 1fr)',
      width: 'calc(100% - 10px)',
    });
    expect(headerLayout({ left: 10, width: 100 }, { left: 5, width: 50.5 })).toEqual({
      columns: '0px minmax(0, 1fr)',
      width: 'calc(100% - 54.5px)',
    });
    expect(headerLayout({ left: 0, width: 0 }, { left: 0, width: 0 })).toBeUndefined();
  });

  it('leaves the row a share of the timeline, so it follows the timeline when the window shrinks', () => {
    const { width } = headerLayout({ left: 674, width: 1246 }, { left: 674 + 432, width: 804 })!;
    expect(width).not.toMatch(/^\d/);
    expect(width).toMatch(/^calc\(100% - /);
  });
});
