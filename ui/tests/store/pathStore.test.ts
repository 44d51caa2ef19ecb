import { describe, expect, it, vi } from 'vitest';
import { ChangeKind, pathStore } from '$lib/store/pathStore';
import { readStore } from '$lib/store/contract';

describe('path store: root', () => {
  it('notifies nobody when set to the same object, everybody for an equal new one', () => {
    const value = { a: 1 };
    const store = pathStore(value);
    const seen: unknown[] = [];
    store.subscribe((v) => seen.push(v));
    store.set(value);
    store.set({ a: 1 });
    expect(seen).toHaveLength(2);
    expect(seen[0]).toBe(value);
  });

  it('keeps the identity when an updater changes nothing, and freezes what it produces', () => {
    const store = pathStore({ list: [1, 2] });
    const run = vi.fn();
    store.subscribe(run);
    const before = readStore(store);
    store.update((draft) => draft);
    expect(readStore(store)).toBe(before);
    store.update((draft) => {
      draft.list.push(3);
      return draft;
    });
    const after = readStore(store);
    expect(after.list).toEqual([1, 2, 3]);
    expect(Object.isFrozen(after)).toBe(true);
    expect(run).toHaveBeenCalledTimes(2);
  });

  it('empties the state when an updater returns nothing, even after editing the draft', () => {
    const store = pathStore<number[] | undefined>([1]);
    store.update((draft) => {
      draft!.push(2);
    });
    expect(readStore(store)).toBeUndefined();
  });

  it('replaces the state with a returned value', () => {
    const store = pathStore(1);
    store.update((n) => n + 1);
    expect(readStore(store)).toBe(2);
  });

  it('calls the invalidator at once and delivers changes in one queue across stores', () => {
    const a = pathStore(0);
    const b = pathStore(0);
    const order: string[] = [];
    a.subscribe((v) => {
      order.push(`a1:${v}`);
      if (v === 1) b.set(1);
    });
    a.subscribe((v) => order.push(`a2:${v}`), () => order.push('a2 invalid'));
    b.subscribe((v) => order.push(`b:${v}`));
    order.length = 0;
    a.set(1);
    expect(order).toEqual(['a2 invalid', 'a1:1', 'a2:1', 'b:1']);
  });

  it('keeps delivering after a subscriber throws, then reports the error', () => {
    const store = pathStore(0);
    const later = vi.fn();
    store.subscribe((v) => {
      if (v === 1) throw new Error('boom');
    });
    store.subscribe(later);
    expect(() => store.set(1)).toThrow('boom');
    store.set(2);
    expect(later).toHaveBeenLastCalledWith(2);
  });

  it('starts with the first subscription and stops with the last', () => {
    const stop = vi.fn();
    const start = vi.fn((set: (v: number) => void) => {
      set(5);
      return stop;
    });
    const store = pathStore(0, start);
    const u1 = store.subscribe(() => {});
    const u2 = store.subscribe(() => {});
    expect(start).toHaveBeenCalledTimes(1);
    u1();
    expect(stop).not.toHaveBeenCalled();
    u2();
    expect(stop).toHaveBeenCalledTimes(1);
    expect(readStore(store)).toBe(5);
  });

  it('gives root subscribers the old value and the kind of call', () => {
    const store = pathStore('a');
    const calls: unknown[] = [];
    store.watch((v, old, kind) => calls.push([v, old, kind]));
    store.set('b');
    expect(calls).toEqual([['a', undefined, ChangeKind.Initial], ['b', 'a', ChangeKind.Changed]]);
  });

  it('hands undo and redo of each set and update to the history listener', () => {
    const steps: { undo(): void; redo(): void }[] = [];
    const store = pathStore(1, undefined, (step) => steps.push(step));
    store.set(2);
    store.update(() => 3);
    expect(steps).toHaveLength(2);
    steps[1].undo();
    expect(readStore(store)).toBe(2);
    steps[1].redo();
    expect(readStore(store)).toBe(3);
    expect(steps).toHaveLength(2);
  });
});

describe('path store: sub-stores', () => {
  it('selects by key, index and selector, and skips equal selected values', () => {
    const store = pathStore({ a: [5], b: { c: 'x' } });
    const seen: unknown[] = [];
    store.select('a').select(0).subscribe((v) => seen.push(v));
    store.set({ a: [5], b: { c: 'y' } });
    expect(seen).toEqual([5]);
    const viaSelector = store.select((s) => s.b.c);
    expect(viaSelector.path).toEqual(['b', 'c']);
    expect(readStore(viaSelector)).toBe('y');
    expect(store.select(['a', '0']).path).toEqual(['a', 0]);
    expect(store.select(['a', '01']).path).toEqual(['a', '01']);
  });

  it('reads nothing through a missing key', () => {
    const store = pathStore<{ a?: { b: number } }>({});
    expect(readStore(store.select(['a', 'b']))).toBeUndefined();
    expect(readStore(store.select((s) => s.a.b))).toBeUndefined();
  });

  it('sets, updates and deletes the selected location', () => {
    const store = pathStore<{ a: number[]; n?: number }>({ a: [1, 2], n: 1 });
    store.select(['a', 1]).set(7);
    store.select('n').update((n) => (n as number) + 1);
    expect(readStore(store)).toEqual({ a: [1, 7], n: 2 });
    store.select('n').delete();
    expect(readStore(store)).toEqual({ a: [1, 7] });
    store.select([]).set({ a: [] });
    expect(readStore(store)).toEqual({ a: [] });
  });

  it('refuses writes through a missing parent with the fixed texts', () => {
    const store = pathStore<Record<string, unknown>>({});
    const deep = store.select(['x', 'y']);
    expect(() => deep.set(1)).toThrow('cannot set value, invalid path');
    expect(() => deep.update(() => 1)).toThrow('cannot update value, invalid path');
    expect(() => deep.delete()).toThrow('cannot delete value, invalid path');
  });

  it('selects relative paths levels up, and refuses impossible ones', () => {
    const store = pathStore({ a: { b: { c: 1 } }, d: 2 });
    const b = store.select(['a', 'b']);
    expect(b.select('c').path).toEqual(['a', 'b', 'c']);
    expect(b.select(['x'], 0).path).toEqual(['a', 'b', 'x']);
    expect(b.select(['x'], 1).path).toEqual(['a', 'x']);
    expect(b.select(['d']).path).toEqual(['d']);
    expect(b.select(['d'], 2).path).toEqual(['d']);
    expect(() => b.select(['d'], -1)).toThrow('invalid relative path');
    expect(() => b.select(['d'], 3)).toThrow('invalid relative path');
    expect(() => store.select(['d'], 1)).toThrow('invalid relative path');
    expect(readStore(b.select((v) => v.c))).toBe(1);
  });
});
