import { describe, expect, it } from 'vitest';
import { admit } from '$lib/timeline/elementSlices';

const wanted = (ids: string[], selected: string[] = []) => ids.map((id) => ({ id, selected: selected.includes(id) }));

describe('making block elements a slice per frame', () => {
  it('keeps the elements already made and adds a slice more, in order, until none wait', () => {
    const all = wanted(['a', 'b', 'c', 'd', 'e']);
    const first = admit(all, new Set(['d']), 2);
    expect([...first.ids]).toEqual(['a', 'b', 'd']);
    expect(first.more).toBe(true);
    const second = admit(all, first.ids, 2);
    expect([...second.ids]).toEqual(['a', 'b', 'c', 'd', 'e']);
    expect(second.more).toBe(false);
  });

  it('gives a selected block its element at once, beyond the slice', () => {
    const { ids, more } = admit(wanted(['a', 'b', 'c'], ['c']), new Set(), 1);
    expect([...ids]).toEqual(['a', 'c']);
    expect(more).toBe(true);
  });

  it('drops the elements of blocks no longer wanted', () => {
    const { ids, more } = admit(wanted(['b']), new Set(['a', 'b']), 4);
    expect([...ids]).toEqual(['b']);
    expect(more).toBe(false);
  });
});
