import { describe, expect, it } from 'vitest';
import { SelectionType } from '$lib/model/enums';
import type { Selection } from '$lib/model/types';
import { keyEditAt, nextKey, previousKey } from '$lib/timeline/pointer/keyNav';
import { draggedKeyTime, keyMarks, pasteKeyTarget } from '$lib/timeline/scene/keyMarks';
import { bandBetween, draggedPoints, envelopeSegments, pointsChanged, pointsInBand } from '$lib/timeline/paint/envelope';
import { key, point, row, sample } from '../model/fixtures';

const view = { start: 0, end: 10, width: 1000 };
const rows = [row(0), row(1), row(2), row(3), row(4, { shallow: true })];
const keySel = (sampleId: string, k: { id: string; timestamp: number }): Selection =>
  ({ type: SelectionType.Keyframe, selection: { ...key(k.timestamp, 100, k.id), sample: sampleId } });

describe('Add/Remove keyframe', () => {
  it('does nothing for a selected key that is its sample\'s only key', () => {
    const s = sample();
    expect(keyEditAt(keySel(s.id, s.keys[0]), [s], rows, 0)).toBeUndefined();
  });

  it('adds to the sample on the smallest row id, whatever the screen order', () => {
    const a = sample({ track: 3, origin: 0, duration: 4 });
    const b = sample({ track: 0, origin: 1, duration: 4, speed: 2 });
    const reordered = [rows[3], rows[1], rows[0], rows[2], rows[4]];
    expect(keyEditAt(undefined, [a, b], reordered, 2)).toEqual({ kind: 'add', sampleId: b.id, timestamp: 2 });
  });

  it('removes a key that sits exactly at the cursor', () => {
    const s = sample({ keys: [key(0), key(0.5, 100, 'at')] });
    expect(keyEditAt(undefined, [s], rows, 0.5)).toEqual({ kind: 'remove', sampleId: s.id, keyId: 'at' });
  });

  it('leaves locked rows out', () => {
    const s = sample({ track: 1 });
    expect(keyEditAt(undefined, [s], [row(0), row(1, { lock: true })], 0.5)).toBeUndefined();
  });
});

describe('next and previous keyframe', () => {
  const s = sample({ origin: 1.1, speed: 3, duration: 5, keys: [key(0, 100, 'k0'), key(3, 100, 'k3'), key(4.5, 100, 'k4')] });

  it('goes from a key to the following one, not to itself', () => {
    const onK3 = 1.1 + 3 / 3;
    expect(nextKey(undefined, [s], rows, onK3)?.key.id).toBe('k4');
    expect(previousKey(undefined, [s], rows, onK3)?.key.id).toBe('k0');
    expect(nextKey(undefined, [s], rows, 1.1 + 4.5 / 3)).toBeUndefined();
  });

  it('gives the key time on the timeline', () => {
    expect(nextKey(undefined, [s], rows, 0)?.time).toBeCloseTo(1.1);
  });

  it('skips locked rows unless the selection names the sample, for previous only', () => {
    const lockedRows = [row(0, { lock: true })];
    const sel: Selection = { type: SelectionType.Sample, selection: [s] };
    expect(nextKey(sel, [s], lockedRows, 1.5)).toBeUndefined();
    expect(previousKey(sel, [s], lockedRows, 2.5)?.key.id).toBe('k3');
    expect(previousKey(undefined, [s], lockedRows, 2.5)).toBeUndefined();
  });
});

describe('ruler diamonds', () => {
  it('sizes and colours the selected key, its sample\'s keys and the others', () => {
    const a = sample({ track: 0, keys: [key(0, 100, 'a0'), key(0.5, 100, 'a1')] });
    const b = sample({ track: 1, origin: 2, keys: [key(0, 100, 'b0')] });
    const r = [row(0, { color: 'bg-[#e92561]' }), row(1, { color: 'bg-[#fe6100]' })];
    const marks = keyMarks([a, b], r, keySel(a.id, a.keys[0]), view, 16);
    expect(marks.map((m) => [m.key.id, m.size, m.fill, m.outlined])).toEqual([
      ['a0', 12.8, '#e92561', true],
      ['a1', 10, '#e92561', false],
      ['b0', 4.8, '#707070', false],
    ]);
    expect(marks[1].x).toBe(50);
  });

  it('gives elements to the keys of blocks wide enough to press, and keeps one painted diamond where several cover one another', () => {
    // One second is 100 px: the 0.1 s samples are 10 px wide, the 1 s one 100 px.
    const narrow = (id: string, origin: number) => sample({ id, origin, duration: 0.1, track: 0, keys: [key(0, 100, `${id}k`)] });
    const wide = sample({ id: 'w', origin: 3, duration: 1, track: 0, keys: [key(0, 100, 'wk')] });
    const marks = keyMarks([narrow('a', 1), narrow('b', 1.002), narrow('c', 2), wide], rows, undefined, view, 16);
    expect(marks.map((m) => [m.key.id, m.element])).toEqual([['bk', false], ['ck', false], ['wk', true]]);
  });

  it('keeps one element where diamonds of one size cover one another, the one drawn on top', () => {
    // Two wide blocks on two tracks with their keys at one time, and a third a pixel later.
    const wide = (id: string, track: number, origin: number) => sample({ id, origin, duration: 1, track, keys: [key(0, 100, `${id}k`)] });
    const all = [wide('a', 0, 1), wide('b', 1, 1), wide('c', 2, 1.01)];
    expect(keyMarks(all, rows, undefined, view, 16).map((m) => [m.key.id, m.element])).toEqual([['bk', true], ['ck', true]]);
    // The selected sample's diamonds are larger: nothing covers them, and they cover nothing.
    const chosen: Selection = { type: SelectionType.Sample, selection: [all[0]] };
    expect(keyMarks(all, rows, chosen, view, 16).map((m) => m.key.id)).toEqual(['ak', 'bk', 'ck']);
    // The selected key is outlined and is never left out.
    expect(keyMarks(all, rows, keySel('b', all[1].keys[0]), view, 16).map((m) => m.key.id)).toEqual(['ak', 'bk', 'ck']);
  });

  it('while the view moves, gives elements only to the keys of the selection, and paints the others', () => {
    // As above: the 1 s samples are 100 px wide, wide enough to press.
    const wide = (id: string, track: number, origin: number) => sample({ id, origin, duration: 1, track, keys: [key(0, 100, `${id}k`)] });
    const all = [wide('a', 0, 1), wide('b', 1, 3), wide('c', 2, 5)];
    const elements = (selection: Selection | undefined, moving: boolean) =>
      keyMarks(all, rows, selection, view, 16, moving).map((m) => [m.key.id, m.element]);
    expect(elements(undefined, false)).toEqual([['ak', true], ['bk', true], ['ck', true]]);
    expect(elements(undefined, true)).toEqual([['ak', false], ['bk', false], ['ck', false]]);
    const chosen: Selection = { type: SelectionType.Sample, selection: [all[0]] };
    expect(elements(chosen, true)).toEqual([['ak', true], ['bk', false], ['ck', false]]);
    expect(elements(keySel('c', all[2].keys[0]), true)).toEqual([['ak', false], ['bk', false], ['ck', true]]);
  });

  it('leaves out keys far outside the view', () => {
    const a = sample({ origin: 20, keys: [key(0)] });
    expect(keyMarks([a], rows, undefined, view, 16)).toEqual([]);
  });

  it('snaps a dragged key onto an envelope point within half a snap step, and not before 0', () => {
    const s = sample({ origin: 1, duration: 2, waypoints: [point(0.5)] });
    expect(draggedKeyTime(s, 150 + 4, 0, view, 0.125)).toBe(0.5);
    expect(draggedKeyTime(s, 50, 0, view, 0.125)).toBe(0);
    expect(draggedKeyTime(s, 900, 0, view, 0.125)).toBe(2);
  });

  it('pastes a key into the one selected sample under the pointer', () => {
    const s = sample({ origin: 1, duration: 4, speed: 2 });
    const sel: Selection = { type: SelectionType.Sample, selection: [s] };
    expect(pasteKeyTarget(sel, [s], 2)?.id).toBe(s.id);
    expect(pasteKeyTarget(sel, [s], 3.5)).toBeUndefined();
    expect(pasteKeyTarget(undefined, [s], 2)).toBeUndefined();
  });
});

describe('volume envelope', () => {
  const s = sample({ origin: 0, duration: 2, keys: [key(0.5)], waypoints: [point(1, 50, 'p1'), point(0.2, 80, 'p0')] });
  const height = 100;

  it('draws flat before the first point and after the last, up to the sample end', () => {
    const segs = envelopeSegments(s, view, height, 200);
    expect(segs.map((g) => [g.x1, g.y1, g.x2, g.y2].map(Math.round))).toEqual([
      [0, 20, 20, 20],
      [20, 20, 100, 50],
      [100, 50, 200, 50],
    ]);
  });

  it('stops a group at 100 and 0, at time 0 and at the end', () => {
    const pts = s.waypoints;
    const at = (dx: number, dy: number) => draggedPoints({ sample: s, points: pts, dx, dy, view, height, snapStep: 0.01 });
    expect(at(0, -500).get('p0')?.volume).toBe(100);
    expect(at(0, 500).get('p1')?.volume).toBe(0);
    expect(at(-500, 0).get('p0')?.timestamp).toBeCloseTo(0);
    expect(at(500, 0).get('p1')?.timestamp).toBeCloseTo(2);
  });

  it('lands a point within half a snap step of a key exactly on it', () => {
    const one = [s.waypoints[0]];
    const moved = draggedPoints({ sample: s, points: one, dx: -49, dy: 0, view, height, snapStep: 0.125 });
    expect(moved.get('p1')?.timestamp).toBe(0.5);
  });

  it('selects exactly the points inside a rubber band', () => {
    const band = bandBetween({ x: 50, y: 0 }, { x: 150, y: 100 });
    expect(pointsInBand(s, band, view, height).map((p) => p.id)).toEqual(['p1']);
  });

  it('tells a change from an unchanged drag by point', () => {
    const same = s.waypoints.map((w) => ({ ...w })).reverse();
    expect(pointsChanged(same, s.waypoints)).toBe(false);
    expect(pointsChanged([{ ...same[0], volume: 1 }, same[1]], s.waypoints)).toBe(true);
  });
});
