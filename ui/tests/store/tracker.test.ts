import { derived } from 'svelte/store';
import { describe, expect, it } from 'vitest';
import { readStore } from '$lib/store/contract';
import { createTrackerRegistry, followCurrent } from '$lib/store/registry';
import { trackedStore } from '$lib/store/trackedStore';
import { createTracker, type CommandDefinition } from '$lib/store/tracker';

type Item = { id: number; v: number };

function counterSetup(limit = 75) {
  const tracker = createTracker(limit);
  const counter = trackedStore(0, {
    name: 'counter',
    tracker,
    commands: {
      add: { forward: (n: number, by: number) => ({ state: n + by, args: [by] }), reverse: (n: number, by: number) => n - by },
      // refused when the count would pass 10
      capped: {
        forward: (n: number) => (n >= 10 ? { state: n, args: [false] } : { state: n + 1, args: [true] }),
        reverse: (n: number, done: boolean) => (done ? n - 1 : n),
      },
      fail: { forward: () => { throw new Error('no'); }, reverse: (n: number) => n },
    } satisfies Record<string, CommandDefinition<number>>,
  });
  return { tracker, counter };
}

describe('command tracker', () => {
  it('keeps at most 77 entries, allows 77 undos and ignores a 78th', () => {
    const { tracker, counter } = counterSetup();
    for (let i = 0; i < 80; i++) tracker.dispatch(counter.actions.add(1));
    expect(readStore(tracker.undoStack)).toHaveLength(77);
    expect(readStore(tracker.pointer)).toBe(76);
    for (let i = 0; i < 77; i++) tracker.undo();
    expect(readStore(tracker.pointer)).toBe(-1);
    expect(readStore(counter)).toBe(3);
    expect(readStore(tracker.canUndo)).toBe(false);
    tracker.undo();
    expect(readStore(counter)).toBe(3);
    expect(readStore(tracker.pointer)).toBe(-1);
  });

  it('drops undone entries on a new dispatch', () => {
    const { tracker, counter } = counterSetup();
    for (const by of [1, 2, 3]) tracker.dispatch(counter.actions.add(by));
    tracker.undo();
    tracker.undo();
    expect(readStore(tracker.canRedo)).toBe(true);
    tracker.dispatch(counter.actions.add(10));
    expect(readStore(tracker.canRedo)).toBe(false);
    tracker.redo();
    expect(readStore(counter)).toBe(11);
    expect(readStore(tracker.undoStack).map((e) => e.forwardArgs)).toEqual([[1], [10]]);
  });

  it('records a refused command; undoing it changes nothing', () => {
    const { tracker, counter } = counterSetup();
    for (let i = 0; i < 11; i++) tracker.dispatch(counter.actions.capped());
    expect(readStore(counter)).toBe(10);
    expect(readStore(tracker.undoStack)).toHaveLength(11);
    tracker.undo();
    expect(readStore(counter)).toBe(10);
    expect(readStore(tracker.pointer)).toBe(9);
  });

  it('records no entry when a forward step throws, and an empty one for an unknown command', () => {
    const { tracker, counter } = counterSetup();
    expect(() => tracker.dispatch(counter.actions.fail())).toThrow('no');
    expect(readStore(tracker.undoStack)).toHaveLength(0);
    tracker.dispatch({ command: 'counter/nothing', args: [] });
    expect(readStore(tracker.undoStack)).toEqual([{ command: 'counter/nothing', forwardArgs: [], reverseArgs: [] }]);
  });

  it('runs a dispatch heard later at once, its history kept, while its subscribers hear of it on release alone', () => {
    let release: (() => void) | undefined;
    const tracker = createTracker(75, (r) => void (release = r));
    const counter = trackedStore(0, {
      name: 'counter', tracker,
      commands: { add: { forward: (n: number, by: number) => ({ state: n + by, args: [by] }), reverse: (n: number, by: number) => n - by } },
    });
    const heard: number[] = [];
    counter.subscribe((n) => heard.push(n));
    tracker.dispatchHeardLater(counter.actions.add(2));
    expect([readStore(counter), readStore(tracker.canUndo), heard]).toEqual([2, true, [0]]);
    release!();
    expect(heard).toEqual([0, 2]);
    // An ordinary dispatch is heard at once; the undo of a dispatch heard later undoes it.
    tracker.dispatch(counter.actions.add(1));
    expect(heard).toEqual([0, 2, 3]);
    tracker.undo();
    tracker.undo();
    release!();
    expect([readStore(counter), heard.at(-1)]).toEqual([0, 0]);
  });

  it('leaves the pointer when a reverse step throws', () => {
    const tracker = createTracker();
    const s = trackedStore(0, {
      name: 's', tracker,
      commands: { bad: { forward: (n: number) => ({ state: n + 1, args: [] }), reverse: () => { throw new Error('stuck'); } } },
    });
    tracker.dispatch(s.actions.bad());
    expect(() => tracker.undo()).toThrow('stuck');
    expect(readStore(tracker.pointer)).toBe(0);
  });

  it('runs extra commands over every taking-part store and renews both reverse lists on redo', () => {
    const tracker = createTracker();
    let draws = 0;
    const make = (name: string) =>
      trackedStore<Item[], never>([], {
        name, tracker, commands: {},
        extraCommands: {
          grow: {
            forward: (items: Item[], v: number) => {
              const id = ++draws;
              items.push({ id, v });
              return { state: items, args: [id] };
            },
            reverse: (items: Item[], id: number) => items.filter((i) => i.id !== id),
          },
        },
      });
    const a = make('a');
    const b = make('b');
    tracker.dispatch({ command: 'grow', args: [7] });
    expect(readStore(tracker.undoStack)[0].reverseArgs).toEqual([[1], [2]]);
    tracker.undo();
    expect([readStore(a), readStore(b)]).toEqual([[], []]);
    tracker.redo();
    expect(readStore(tracker.undoStack)[0].reverseArgs).toEqual([[3], [4]]);
    expect(readStore(a)).toEqual([{ id: 3, v: 7 }]);
    tracker.undo();
    expect([readStore(a), readStore(b)]).toEqual([[], []]);
  });

  it('lets what is derived from several stores hear a command, its undo and redo once, with every store changed', () => {
    const tracker = createTracker();
    const make = (name: string) =>
      trackedStore<number, never>(0, {
        name, tracker, commands: {},
        extraCommands: {
          bump: { forward: (n: number, by: number) => ({ state: n + by, args: [by] }), reverse: (n: number, by: number) => n - by },
        },
      });
    const a = make('a');
    const b = make('b');
    const seen: string[] = [];
    const sum = derived([a, b], ([x, y]) => `${x}+${y}`);
    sum.subscribe((v) => seen.push(v));
    tracker.dispatch({ command: 'bump', args: [1] });
    tracker.dispatch({ command: 'bump', args: [10] });
    tracker.undo();
    tracker.redo();
    expect(seen).toEqual(['0+0', '1+1', '11+11', '1+1', '11+11']);
    expect(readStore(tracker.pointer)).toBe(1);
  });

  it('finishes a command over every store and records it when a subscriber throws, then reports the error', () => {
    const tracker = createTracker();
    const make = (name: string) =>
      trackedStore<number, never>(0, {
        name, tracker, commands: {},
        extraCommands: {
          bump: { forward: (n: number, by: number) => ({ state: n + by, args: [by] }), reverse: (n: number, by: number) => n - by },
        },
      });
    const a = make('a');
    const b = make('b');
    a.subscribe((n) => {
      if (n === 1) throw new Error('subscriber');
    });
    expect(() => tracker.dispatch({ command: 'bump', args: [1] })).toThrow('subscriber');
    expect([readStore(a), readStore(b), readStore(tracker.pointer)]).toEqual([1, 1, 0]);
    tracker.undo();
    expect([readStore(a), readStore(b)]).toEqual([0, 0]);
  });

  it('gives back on undo the very objects the store held before, and on redo those after; a step set back otherwise is new', () => {
    const tracker = createTracker();
    const rows = trackedStore<Item[], 'toggle' | 'shift'>([{ id: 1, v: 0 }, { id: 2, v: 0 }], {
      name: 'rows', tracker,
      commands: {
        toggle: { forward: (items: Item[], id: number) => { const r = items.find((i) => i.id === id)!; r.v = 1 - r.v; return { state: items, args: [id] }; },
          reverse: (items: Item[], id: number) => { const r = items.find((i) => i.id === id)!; r.v = 1 - r.v; return items; } },
        // a reverse step that does not set the list back as it was: the row goes to the end
        shift: { forward: (items: Item[]) => ({ state: items.slice(1), args: [items[0]] }), reverse: (items: Item[], first: Item) => [...items, { ...first }] },
      },
    });
    const before = readStore(rows);
    tracker.dispatch(rows.actions.toggle(2));
    const after = readStore(rows);
    expect(after).not.toBe(before);
    tracker.undo();
    expect(readStore(rows)).toBe(before);
    tracker.redo();
    expect(readStore(rows)).toBe(after);
    tracker.undo();
    tracker.dispatch(rows.actions.shift());
    tracker.undo();
    expect(readStore(rows)).toEqual([{ id: 2, v: 0 }, { id: 1, v: 0 }]);
    expect(readStore(rows)[0]).toBe(before[1]);
  });

  it('keeps no draft in undo data', () => {
    const tracker = createTracker();
    const list = trackedStore<Item[], 'remove'>([{ id: 1, v: 5 }, { id: 2, v: 6 }], {
      name: 'list', tracker,
      commands: {
        remove: {
          // hands the draft element itself back as undo data, as a careless step would
          forward: (items: Item[], id: number) => {
            const at = items.findIndex((i) => i.id === id);
            const gone = items[at];
            gone.v += 100;
            items.splice(at, 1);
            return { state: items, args: [{ gone }] };
          },
          reverse: (items: Item[], { gone }: { gone: Item }) => [...items, { ...gone, v: gone.v - 100 }],
        },
      },
    });
    tracker.dispatch(list.actions.remove(1));
    tracker.undo();
    expect(readStore(list)).toEqual([{ id: 2, v: 6 }, { id: 1, v: 5 }]);
  });
});

describe('tracker registry', () => {
  it('holds tracker "0" and lets store bindings follow the current tracker', () => {
    const registry = createTrackerRegistry();
    const first = readStore(registry.currentTracker);
    expect(readStore(registry.currentId)).toBe('0');
    expect(first.limit).toBe(75);
    const make = (tracker: ReturnType<typeof createTracker>) =>
      trackedStore(1, {
        name: 'zoom', tracker,
        commands: { zoom: { forward: (z: number) => ({ state: z * 2, args: [] }), reverse: (z: number) => z / 2 } },
      });
    const zoom0 = make(first);
    const bound = followCurrent<number>(registry, 'zoom', make);
    const seen: number[] = [];
    bound.subscribe((z) => seen.push(z));
    registry.dispatch(zoom0.actions.zoom());
    registry.addTracker('1');
    expect(readStore(registry.currentId)).toBe('1');
    expect(readStore(registry.currentTracker).stores.has('zoom')).toBe(true);
    registry.changeTracker('0');
    registry.changeTracker('unknown');
    expect(seen).toEqual([1, 2, 1, 2]);
  });
});
