import { describe, expect, it } from 'vitest';
import { headerLayout } from '$lib/timeline/alignment';

describe('the header row over the body', () => {
  it('puts the ruler over the lanes and the toolbar over the headers, and waits for the lanes to have a size', () => {
    expect(headerLayout({ left: 500, width: 740 }, { left: 545, width: 698 })).toEqual({ columns: '45px 698px', width: '743px' });
    expect(headerLayout({ left: 10, width: 100 }, { left: 5, width: 50.5 })).toEqual({ columns: '0px 50.5px', width: '50.5px' });
    expect(headerLayout({ left: 0, width: 0 }, { left: 0, width: 0 })).toBeUndefined();
  });
});
