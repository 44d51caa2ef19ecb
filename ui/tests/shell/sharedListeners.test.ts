import { describe, expect, it, vi } from 'vitest';
import { listenShared } from '$lib/page/sharedListeners';

describe('shared window and document listeners', () => {
  it('puts one listener on the target for many handlers, calls them in order and stops each on its own', () => {
    const target = new EventTarget() as unknown as Window;
    const add = vi.spyOn(target, 'addEventListener');
    const heard: number[] = [];
    const offs = Array.from({ length: 100 }, (_, i) => listenShared(target, 'ping', () => heard.push(i)));
    expect(add).toHaveBeenCalledTimes(1);
    target.dispatchEvent(new Event('ping'));
    expect(heard).toEqual(Array.from({ length: 100 }, (_, i) => i));
    heard.length = 0;
    offs.slice(1).forEach((off) => off());
    target.dispatchEvent(new Event('ping'));
    expect(heard).toEqual([0]);
  });

  it('keeps phases apart, and a handler added or removed during an event takes effect as with addEventListener', () => {
    const target = new EventTarget() as unknown as Window;
    const heard: string[] = [];
    let offLate: () => void = () => {};
    const offSecond = listenShared(target, 'ping', () => {
      heard.push('second');
    });
    listenShared(target, 'ping', () => heard.push('capture'), true);
    listenShared(target, 'ping', () => {
      heard.push('first');
      offSecond();
      offLate = listenShared(target, 'ping', () => heard.push('late'));
    });
    // "second" was added first; it runs, and the one added during the event waits for the next.
    target.dispatchEvent(new Event('ping'));
    expect(heard).toEqual(['capture', 'second', 'first']);
    // "second" is gone; the handler added during the first event hears this one.
    heard.length = 0;
    target.dispatchEvent(new Event('ping'));
    expect(heard).toEqual(['capture', 'first', 'late']);
    offLate();
  });
});
