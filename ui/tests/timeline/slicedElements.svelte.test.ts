import { flushSync } from 'svelte';
import { describe, expect, it } from 'vitest';
import { admit, type Wanted } from '$lib/timeline/scene/elementSlices';
import { slicedElements } from '$lib/timeline/scene/slicedElements.svelte';
import { heldFrames } from '../shared/heldFrames';

const wanted = (ids: string[], selected: string[] = []): Wanted[] => ids.map((id) => ({ id, selected: selected.includes(id) }));

describe('elements made once the view rests', () => {
  const frames = heldFrames(flushSync);
  const nextFrame = frames.next;

  function follow(rest?: number) {
    const at = $state({ view: { start: 0 }, list: wanted(['a', 'b']) });
    let slices: { readonly made: ReadonlySet<string> } | undefined;
    const stop = $effect.root(() => {
      slices = slicedElements(() => at.list, (list, had) => admit(list, had, 1), rest === undefined ? undefined : { frames: rest, view: () => at.view });
    });
    flushSync();
    return { at, made: () => [...slices!.made].sort(), stop };
  }

  it('makes the first elements at once, and after a move that changes them only once the view has stayed put', () => {
    const { at, made, stop } = follow(2);
    expect(made()).toEqual(['a']);
    nextFrame();
    expect(made()).toEqual(['a', 'b']);
    // A move that leaves b and brings c and d, the selected d among them: b goes and d comes at once.
    at.view = { start: 1 };
    at.list = wanted(['a', 'c', 'd'], ['d']);
    flushSync();
    expect(made()).toEqual(['a', 'd']);
    nextFrame();
    expect(made()).toEqual(['a', 'd']);
    // The second frame after the move.
    nextFrame();
    expect(made()).toEqual(['a', 'c', 'd']);
    stop();
  });

  it('starts the wait again on each move, and does not wait for a change that is no move', () => {
    const { at, made, stop } = follow(2);
    nextFrame();
    at.view = { start: 1 };
    at.list = wanted(['c']);
    flushSync();
    nextFrame();
    at.view = { start: 2 };
    at.list = wanted(['d', 'e']);
    flushSync();
    nextFrame();
    expect(made()).toEqual([]);
    nextFrame();
    expect(made()).toEqual(['d']);
    // A sample added where the view rests gets its element in the next slice.
    at.list = wanted(['d', 'e', 'f']);
    flushSync();
    expect(made()).toEqual(['d', 'e']);
    stop();
  });

  it('makes the elements of a move at once without a rest', () => {
    const { at, made, stop } = follow();
    nextFrame();
    at.view = { start: 1 };
    at.list = wanted(['c']);
    flushSync();
    expect(made()).toEqual(['c']);
    stop();
  });
});
