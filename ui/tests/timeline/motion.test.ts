import { get, writable } from 'svelte/store';
import { describe, expect, it } from 'vitest';
import { viewMotion } from '$lib/view/motion';
import { heldFrames } from '../shared/heldFrames';

describe('the view in motion', () => {
  const frames = heldFrames();
  const nextFrame = frames.next;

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
    expect(frames.waiting()).toBe(0);
    expect(seen).toEqual([false, true, false]);
    stop();
  });

  it('asks for no frame once nothing follows it', () => {
    const view = writable('0,10,1000');
    const stop = viewMotion(view, 3).subscribe(() => {});
    view.set('5,25,1000');
    expect(frames.waiting()).toBe(1);
    stop();
    expect(frames.waiting()).toBe(0);
  });
});
