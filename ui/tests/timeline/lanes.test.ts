import { describe, expect, it } from 'vitest';
import { blockColor, dropPlace, pastedCopies, pasteFits, showsInView } from '$lib/timeline/scene/lanes';
import { blockBox, movedPlaces, rowShiftOf } from '$lib/timeline/scene/blocks';
import { gridFigure, paintDiamonds, rulerFigure, type Painter } from '$lib/timeline/paint/drawing';
import { parseTime, timeInputPattern } from '$lib/playing/transportTime';
import { basePalette } from '$lib/model/palette';
import { row, sample } from '../model/fixtures';

const view = { start: 2, end: 6, width: 400 };

describe('lane contents', () => {
  it.each([
    ['a loop that starts before the view end', { origin: 0, repeatCount: 0 }, true],
    ['a loop that starts after it', { origin: 7, repeatCount: 0 }, false],
    ['a sample ending inside', { origin: 1, duration: 2 }, true],
    ['a sample starting inside', { origin: 5, duration: 3 }, true],
    ['a sample covering the view', { origin: 1, duration: 10 }, true],
    ['a sample before the view', { origin: 0, duration: 1 }, false],
  ])('%s: shown %s', (_, fields, shown) => {
    expect(showsInView(sample(fields), view.start, view.end)).toBe(shown);
  });

  it('greys a muted, locked or silenced row unless it is solo', () => {
    const rows = [row(0, { color: 'bg-[#111111]' }), row(1, { muted: true }), row(2, { solo: true, muted: true, color: '' })];
    expect(rows.map((r) => blockColor(r, rows, basePalette))).toEqual(['bg-[#555555]', 'bg-[#555555]', basePalette[2]]);
  });

  it('places blocks by their origin, never left of the view', () => {
    expect(blockBox(sample({ origin: 3, duration: 1 }), view)).toEqual({ left: 100, width: 100 });
    expect(blockBox(sample({ origin: 1, duration: 2 }), view)).toEqual({ left: 0, width: 100 });
    expect(blockBox(sample({ origin: 5, duration: 4 }), view)).toEqual({ left: 300, width: 100 });
    expect(blockBox(sample({ origin: 1, repeatCount: 0 }), view)).toEqual({ left: 0, width: 400 });
  });
});

describe('dropping an effect', () => {
  const rows = [row(0), row(1), row(2, { shallow: true })];
  const area = { left: 100, top: 50, width: 400 };

  it('lands on the row under the pointer at the time under it', () => {
    const at = dropPlace({ x: 150, y: 50 + 96 + 10 }, area, 16, rows, view);
    expect(at.row?.id).toBe(1);
    expect(at.time).toBeCloseTo(2.5);
  });

  it('lands on the placeholder below the last row, and never before 0', () => {
    expect(dropPlace({ x: 100, y: 2000 }, area, 16, rows, view).row?.id).toBe(2);
    expect(dropPlace({ x: 0, y: 60 }, area, 16, rows, { start: 0, end: 4 }).time).toBe(0);
    expect(dropPlace({ x: 60, y: 60 }, area, 16, rows, view).time).toBeCloseTo(1.6);
  });
});

describe('pasting on the lanes', () => {
  const clip = [sample({ origin: 3, track: 0, duration: 0.5 }), sample({ origin: 4, track: 1, duration: 0.5 })];
  const rows = [row(0), row(1), row(2, { shallow: true })];

  it('keeps the distances and puts the earliest at the cursor', () => {
    expect(pastedCopies(clip, 10).map((s) => s.origin)).toEqual([10, 11]);
  });

  it('refuses copies that touch a sample, or go to a locked or missing row', () => {
    const copies = pastedCopies(clip, 10);
    expect(pasteFits(copies, [], rows)).toBe(true);
    expect(pasteFits(copies, [sample({ origin: 11.5, track: 1 })], rows)).toBe(false);
    expect(pasteFits(copies, [], [row(0), row(1, { lock: true })])).toBe(false);
    expect(pasteFits(copies, [], [row(0)])).toBe(false);
    expect(pasteFits([], [], rows)).toBe(false);
  });
});

describe('moving samples', () => {
  const rows = [row(0), row(1), row(2, { shallow: true })];

  it('holds the move at the last real row', () => {
    expect(rowShiftOf([sample({ track: 0 })], rows, 5 * 90, 16)).toBe(1);
    expect(rowShiftOf([sample({ track: 1 })], rows, -5 * 90, 16)).toBe(-1);
  });

  it('moves in time and rows together, or not at all when nothing fits', () => {
    const a = sample({ origin: 1, track: 0 });
    const b = sample({ origin: 1, track: 1, repeatCount: 0 });
    const placed = movedPlaces({ moved: [a], working: [a, b], rows, dx: 100, dy: 0, view, rem: 16 });
    expect(placed?.get(a.id)).toEqual({ origin: 2, track: 0 });
    const loop = sample({ origin: 0, track: 0, repeatCount: 0 });
    expect(movedPlaces({ moved: [loop], working: [loop, b], rows, dx: 0, dy: 90, view, rem: 16 })).toBeUndefined();
  });
});

describe('grid and ruler figures', () => {
  it('draws 8 lines per unit with the second half of each unit darker, and the row gaps', () => {
    const g = gridFigure({ start: 0, end: 1, width: 200 }, 1, 300, 3);
    expect(g.lines.slice(8, 16)).toEqual([-0.5, 24.5, 49.5, 74.5, 99.5, 124.5, 149.5, 174.5]);
    expect(g.shades[4]).toEqual({ x: 99.5, y: 0, width: 25, height: 300 });
    expect(g.gaps.map((b) => b.y)).toEqual([90, 186, 282]);
  });

  it('labels every unit, the first at the left edge, with taller lines at half units', () => {
    const r = rulerFigure({ start: 0.5, end: 2.5, width: 400 }, 1, 36, 40, (t) => `t${t}`);
    expect(r.labels.map((l) => [l.text, l.x])).toEqual([
      ['t1', 80],
      ['t2', 280],
      ['t3', 480],
      ['t4', 680],
    ]);
    expect(r.ticks.filter((t) => t.top === 14).map((t) => t.x)).toContain(0);
  });

  it('fills the diamonds in their order, those of one colour in a row together, and outlines the selected one', () => {
    const calls: string[] = [];
    const p = new Proxy({} as Record<string, unknown>, {
      get: (_, name: string) => (...args: number[]) => calls.push(`${name}(${args.map((a) => Math.round(a * 100) / 100).join(',')})`),
      set: (_, name: string, value) => (calls.push(`${name}=${value}`), true),
    }) as unknown as Painter;
    const grey = '#707070';
    paintDiamonds(p, [
      { x: 10, size: 4, fill: grey, outlined: false },
      { x: 20, size: 4, fill: grey, outlined: false },
      { x: 30, size: 10, fill: '#ff0000', outlined: true },
      { x: 40, size: 4, fill: grey, outlined: false },
    ], 24);
    const fills = calls.filter((c) => /^(fillStyle|fill\(|fillRect|strokeRect)/.test(c));
    expect(fills).toEqual([`fillStyle=${grey}`, 'fill()', 'fillStyle=#ff0000', 'fillRect(-5,-5,10,10)', 'strokeRect(-5,-5,10,10)', `fillStyle=${grey}`, 'fill()']);
    // A square of side 4 turned by 45 degrees reaches 2.83 px up, right, down and left of its centre.
    expect(calls.slice(2, 7)).toEqual(['moveTo(10,21.17)', 'lineTo(12.83,24)', 'lineTo(10,26.83)', 'lineTo(7.17,24)', 'closePath()']);
  });

  it('fills at most the given number of diamonds of a row in one path, in their order', () => {
    const calls: string[] = [];
    const p = new Proxy({} as Record<string, unknown>, {
      get: (_, name: string) => (...args: number[]) => calls.push(`${name}(${args.join(',')})`),
      set: (_, name: string, value) => (calls.push(`${name}=${value}`), true),
    }) as unknown as Painter;
    const grey = '#707070';
    const row = [10, 20, 30, 40, 50].map((x) => ({ x, size: 4, fill: grey, outlined: false }));
    paintDiamonds(p, [...row, { x: 60, size: 4, fill: '#ff0000', outlined: false }], 24, 2);
    // Each path: the x of its diamonds' top corners, then its fill.
    const paths = calls.filter((c) => /^(moveTo|fill\(|fillStyle)/.test(c)).map((c) => c.replace(/^moveTo\((\d+),.*$/, '$1'));
    expect(paths).toEqual([`fillStyle=${grey}`, '10', '20', 'fill()', `fillStyle=${grey}`, '30', '40', 'fill()', `fillStyle=${grey}`, '50', 'fill()',
      'fillStyle=#ff0000', '60', 'fill()']);
  });
});

describe('the transport time field', () => {
  it.each([
    ['1:5.5', 65.5],
    ['1:', 60],
    ['0:12', 12],
    ['2:.', 120],
  ])('%s is %f s', (text, seconds) => {
    expect(timeInputPattern.test(text)).toBe(true);
    expect(parseTime(text)).toBe(seconds);
  });

  it('accepts no letters and no field without minutes', () => {
    expect(['a', '1:a', ':5', '1:5:3', '1.5'].map((t) => timeInputPattern.test(t))).toEqual([false, false, false, false, false]);
    expect(parseTime(':5')).toBeUndefined();
  });
});
