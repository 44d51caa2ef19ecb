import { afterEach, describe, expect, it, vi } from 'vitest';
import { admit, FrameBudget, sameIds } from '$lib/timeline/scene/elementSlices';

const wanted = (ids: string[], selected: string[] = []) => ids.map((id) => ({ id, selected: selected.includes(id) }));

describe('making block elements a slice per frame', () => {
  it('keeps the elements already made and adds a slice more, in order, until none wait', () => {
    const all = wanted(['a', 'b', 'c', 'd', 'e']);
    const first = admit(all, new Set(['d']), 2);
    expect([...first.ids]).toEqual(['a', 'b', 'd']);
    expect(first).toMatchObject({ more: true, added: 2 });
    const second = admit(all, first.ids, 2);
    expect([...second.ids]).toEqual(['a', 'b', 'c', 'd', 'e']);
    expect(second).toMatchObject({ more: false, added: 2 });
  });

  it('gives a selected block its element at once, beyond the slice', () => {
    const { ids, more } = admit(wanted(['a', 'b', 'c'], ['c']), new Set(), 1);
    expect([...ids]).toEqual(['a', 'c']);
    expect(more).toBe(true);
    expect([...admit(wanted(['a', 'b'], ['b']), new Set(), 0).ids]).toEqual(['b']);
  });

  it('drops the elements of blocks no longer wanted', () => {
    const { ids, more } = admit(wanted(['b']), new Set(['a', 'b']), 4);
    expect([...ids]).toEqual(['b']);
    expect(more).toBe(false);
    expect(sameIds(ids, new Set(['b']))).toBe(true);
    expect(sameIds(ids, new Set(['a']))).toBe(false);
    expect(sameIds(ids, new Set(['a', 'b']))).toBe(false);
  });
});

describe('a budget of new elements shared by the lanes of a frame', () => {
  let frames: FrameRequestCallback[] = [];
  const nextFrame = () => {
    const run = frames;
    frames = [];
    run.forEach((f) => f(0));
  };
  afterEach(() => vi.unstubAllGlobals());

  it('lets the lanes of one frame make no more than the budget together, and renews it in the next frame', () => {
    frames = [];
    vi.stubGlobal('requestAnimationFrame', (f: FrameRequestCallback) => frames.push(f));
    const budget = new FrameBudget(3);
    const laneA = wanted(['a1', 'a2']);
    const laneB = wanted(['b1', 'b2', 'b3'], ['b3']);
    const a = budget.admit(laneA, new Set());
    const b = budget.admit(laneB, new Set());
    expect([...a.ids, ...b.ids]).toEqual(['a1', 'a2', 'b1', 'b3']);
    expect(b.more).toBe(true);
    // Nothing is left in this frame for the lane that waits, whatever it asks again.
    expect(budget.admit(laneB, b.ids).added).toBe(0);
    // Its next turn comes in a frame callback queued after the budget's renewal.
    let inFrame: ReturnType<FrameBudget['admit']> | undefined;
    requestAnimationFrame(() => (inFrame = budget.admit(laneB, b.ids)));
    nextFrame();
    expect([...inFrame!.ids]).toEqual(['b1', 'b2', 'b3']);
    expect(inFrame!.more).toBe(false);
  });
});
