import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { get } from 'svelte/store';
import { createIdMaker } from '$lib/model/ids';
import { createToasts, toasts, ToastType } from '$lib/notices/toasts';

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.runAllTimers();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('toasts', () => {
  it('starts empty and appends warnings and successes in order of creation', () => {
    expect(get(toasts)).toEqual([]);
    const a = toasts.warning('Error writing udev rules. You will not be able to use USB');
    const b = toasts.success({ InvalidData: 'bad' }, 500);
    expect(get(toasts)).toEqual([
      { id: a, type: ToastType.Warning, message: 'Error writing udev rules. You will not be able to use USB', timeout: 3000 },
      { id: b, type: ToastType.Success, message: { InvalidData: 'bad' }, timeout: 500 },
    ]);
  });

  it('removes each toast 3000 ms after its own creation', () => {
    const first = toasts.warning('one');
    vi.advanceTimersByTime(1000);
    const second = toasts.warning('two');
    vi.advanceTimersByTime(1999);
    expect(get(toasts).map((t) => t.id)).toEqual([first, second]);
    vi.advanceTimersByTime(1);
    expect(get(toasts).map((t) => t.id)).toEqual([second]);
    vi.advanceTimersByTime(999);
    expect(get(toasts).map((t) => t.id)).toEqual([second]);
    vi.advanceTimersByTime(1);
    expect(get(toasts)).toEqual([]);
  });

  it('removes a toast with timeout 0 at the next timer turn, and only that one', () => {
    const kept = toasts.success('kept', 50);
    toasts.warning('gone', 0);
    expect(get(toasts)).toHaveLength(2);
    vi.advanceTimersByTime(0);
    expect(get(toasts).map((t) => t.id)).toEqual([kept]);
  });

  it('gives 21-character ids from 0-9, a-z, A-Z, "_" and "-", in that order (the ids of the document)', () => {
    const ids = new Set(Array.from({ length: 200 }, () => toasts.warning('x')));
    expect(ids.size).toBe(200);
    for (const id of ids) expect(id).toMatch(/^[0-9a-zA-Z_-]{21}$/);

    // Each random byte picks the character at its position in the alphabet. The document's
    // maker draws bytes for many ids at once; one drawing for each id shows every byte here.
    let byte = 0;
    vi.spyOn(crypto, 'getRandomValues').mockImplementation((array) => {
      (array as Uint8Array).fill(byte);
      return array;
    });
    const single = createToasts(createIdMaker(undefined, 1));
    let alphabet = '';
    for (byte = 0; byte < 64; byte++) {
      const id = single.warning('x');
      expect(id).toBe(id[0].repeat(21));
      alphabet += id[0];
    }
    expect(alphabet).toBe('0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_-');
  });
});
