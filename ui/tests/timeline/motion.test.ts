import { get, writable } from 'svelte/store';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { viewMotion } from '$lib/view/motion';

describe('the view in motion', () => {
  let frames = new Map<number, FrameRequestCallback>();
  let count = 0;
  const nextFrame = () => {
    const run = [...frames.values()];
    frames = new Map();
    run.forEach((f) => f(0));
  };
  beforeEach(() => {
    frames = new Map();
    vi.stubGlobal('requestAnimationFrame', (f: FrameRequestCallback) => (frames.set(++count, f), count));
    vi.stubGlobal('cancelAnimationFrame', (id: number) => frames.delete(id));
  });
  afterEach(() => vi.unstubAllGlobals());

  it('moves from each change until three frames have passed without one, and a change on the way starts the count again', () => {
    const view = writable('0,10,1000');
    const moving = viewMotion(view, 3);
    const seen: boolean[] = [];
    const stop = moving.subscribe((m) => seen.push(m));
    // The first value is where the view stands, no move.
    expect(get(moving)).toBe(false);
    view.set('5,25,1000');
    expect(get(moving)).toBe(true);
    nextFrame();
    nextFrame();
    view.set('10,20,1000');
    nextFrame();
    nextFrame();
    expect(get(moving)).toBe(true);
    nextFrame();
    expect(get(moving)).toBe(false);
    // One frame asked for at a time, however many changes came; none once at rest.
    expect(frames.size).toBe(0);
    expect(seen).toEqual([false, true, false]);
    stop();
  });

  it('asks for no frame once nothing follows it', () => {
    const view = writable('0,10,1000');
    const stop = viewMotion(view, 3).subscribe(() => {});
    view.set('5,25,1000');
    expect(frames.size).toBe(1);
    stop();
    expect(frames.size).toBe(0);
  });
});
