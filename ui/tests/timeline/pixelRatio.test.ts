import { describe, expect, it } from 'vitest';
import { watchPixelRatio } from '$lib/view/pixelRatio';

// A screen whose ratio the test changes: each media query matches only the ratio it was made
// for, and hears of a change only while it is listened to.
function fakeScreen(ratio: number) {
  const queries: { media: string; listeners: Set<() => void> }[] = [];
  const screen = {
    devicePixelRatio: ratio,
    matchMedia(media: string) {
      const q = { media, listeners: new Set<() => void>() };
      queries.push(q);
      return {
        media,
        matches: true,
        addEventListener: (_: string, f: () => void) => q.listeners.add(f),
        removeEventListener: (_: string, f: () => void) => q.listeners.delete(f),
      } as unknown as MediaQueryList;
    },
    /** The ratio becomes `next`: the queries listened to for another ratio stop matching. */
    change(next: number) {
      screen.devicePixelRatio = next;
      for (const q of [...queries]) if (q.media !== `(resolution: ${next}dppx)`) for (const f of [...q.listeners]) f();
    },
    listened: () => queries.filter((q) => q.listeners.size > 0).map((q) => q.media),
  };
  return screen;
}

describe('watching the device pixel ratio', () => {
  it('hears every change, each through a query made for the ratio before it', () => {
    const screen = fakeScreen(1);
    const heard: number[] = [];
    watchPixelRatio(screen as unknown as Window, (r) => heard.push(r));
    expect(screen.listened()).toEqual(['(resolution: 1dppx)']);
    screen.change(2);
    expect(screen.listened()).toEqual(['(resolution: 2dppx)']);
    screen.change(1.5);
    screen.change(1);
    expect(heard).toEqual([2, 1.5, 1]);
    expect(screen.listened()).toEqual(['(resolution: 1dppx)']);
  });

  it('stops listening when it is stopped', () => {
    const screen = fakeScreen(2);
    const heard: number[] = [];
    const stop = watchPixelRatio(screen as unknown as Window, (r) => heard.push(r));
    screen.change(1);
    stop();
    screen.change(3);
    expect(heard).toEqual([1]);
    expect(screen.listened()).toEqual([]);
  });

  it('takes a missing or broken ratio for 1', () => {
    const screen = fakeScreen(0);
    const heard: number[] = [];
    watchPixelRatio(screen as unknown as Window, (r) => heard.push(r));
    expect(screen.listened()).toEqual(['(resolution: 1dppx)']);
    screen.change(2);
    expect(heard).toEqual([2]);
  });
});
