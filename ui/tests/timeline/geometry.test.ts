import { get, writable } from 'svelte/store';
import { describe, expect, it } from 'vitest';
import {
  dragThumb, dragView, scrollbarThumb, secondsPerUnit, snapStepOf, timeToX, wheelPan, wheelZoom, xToTime,
} from '$lib/view/geometry';
import { createTimeline } from '$lib/view/stores';
import { createZoomStore } from '$lib/view/zoom';
import { readStore } from '$lib/store/contract';
import { createTracker } from '$lib/store/tracker';

describe('timeline geometry', () => {
  it('rounds the unit down to hundredths over the zoom range', () => {
    const zooms = [-6, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6].map((k) => 2 ** k);
    expect(zooms.map(secondsPerUnit)).toEqual([64, 32, 16, 8, 4, 2, 1, 0.5, 0.25, 0.12, 0.06, 0.03, 0.01]);
    expect(snapStepOf(secondsPerUnit(64))).toBe(0.01);
    expect(snapStepOf(1)).toBe(0.125);
  });

  it('converts between time and pixels, and answers 0 for an empty width', () => {
    const view = { start: 2, end: 4, width: 400 };
    expect(timeToX(3, view)).toBe(200);
    expect(xToTime(100, view)).toBe(2.5);
    expect(timeToX(3, { start: 2, end: 2, width: 0 })).toBe(0);
  });

  it('zooms about the pointer, stops at the limits and never starts before 0', () => {
    const view = { start: 10, end: 15, width: 1000 }; // unit 1 s
    const zin = wheelZoom(view, 1, 1, 500, 1000, -1)!;
    expect(zin.command).toBe('zoom');
    expect(zin.viewStart).toBe(11.25); // 12.5 stays under the pointer in a 2.5 s view
    expect(wheelZoom(view, 64, 0.01, 500, 1000, -1)).toBeUndefined();
    expect(wheelZoom(view, 1 / 64, 64, 500, 1000, 1)).toBeUndefined();
    expect(wheelZoom({ start: 0.05, end: 5.05, width: 1000 }, 1, 1, 500, 1000, 1)!.viewStart).toBe(0);
  });

  it('pans by a tenth with Shift, never below 0', () => {
    const view = { start: 0.05, end: 1.05, width: 200 };
    expect(wheelPan(view, 0, 1)).toBe(0);
    expect(wheelPan(view, -1, 0)).toBeCloseTo(0.15);
  });

  it('drags the view within the scroll length', () => {
    const view = { start: 1, end: 3, width: 400 };
    expect(dragView(view, 100, 400, 10)).toBe(1.5);
    expect(dragView(view, 10000, 400, 10)).toBe(8);
    expect(dragView(view, -10000, 400, 10)).toBe(0);
    expect(dragView(view, 100, 400, 2)).toBe(1);
  });

  it('sizes the scrollbar thumb and drags it within the track', () => {
    // an empty pattern at zoom 1: scroll length 5 s, a 2 s view on 400 px
    const view = { start: 0, end: 2, width: 400 };
    expect(scrollbarThumb(view, 5)).toEqual({ widthPercent: 40, left: 0 });
    expect(dragThumb(view, 5, 1000)).toBe(3);
    expect(dragThumb(view, 5, -50)).toBe(0);
    expect(scrollbarThumb({ start: 0, end: 2, width: 400 }, 100).widthPercent).toBe(5);
    expect(dragThumb({ start: 0, end: 10, width: 400 }, 5, 10)).toBeUndefined();
  });
});

describe('timeline stores', () => {
  it('derive the view end, scroll length and snap step from zoom and width', () => {
    const tracker = createTracker();
    const zoom = createZoomStore(tracker);
    const patternEnd = writable(3);
    const t = createTimeline(zoom, patternEnd);
    t.timelineWidth.set(400);
    t.viewStart.set(1);
    expect(get(t.viewEnd)).toBe(3);
    expect(get(t.scrollLength)).toBe(8);
    tracker.dispatch(zoom.actions.zoom());
    tracker.dispatch(zoom.actions.zoom());
    tracker.dispatch(zoom.actions.zoom());
    expect(get(t.secondsPerUnit)).toBe(0.12);
    expect(get(t.viewEnd)).toBeCloseTo(1.24);
    tracker.undo();
    expect(readStore(zoom)).toBe(4);
    tracker.dispatch(zoom.actions.reset());
    expect(readStore(zoom)).toBe(1);
    tracker.undo();
    expect(readStore(zoom)).toBe(4);
    expect(get(t.viewStart)).toBe(1);
  });
});
