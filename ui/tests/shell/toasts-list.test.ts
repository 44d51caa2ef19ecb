import { get } from 'svelte/store';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createToasts, ToastType } from '$lib/notices/toasts';
import { displayText as toastText } from '$lib/notices/text';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('toasts', () => {
  it('shows two quick warnings, each for 3000 ms after its own creation', () => {
    const toasts = createToasts();
    const first = toasts.warning('one');
    vi.advanceTimersByTime(1000);
    toasts.success('two');
    expect(get(toasts).map((t) => [t.type, t.message, t.timeout])).toEqual([
      [ToastType.Warning, 'one', 3000],
      [ToastType.Success, 'two', 3000],
    ]);
    expect(first).toMatch(/^[0-9a-zA-Z_-]{21}$/);
    vi.advanceTimersByTime(2000);
    expect(get(toasts).map((t) => t.message)).toEqual(['two']);
    vi.advanceTimersByTime(1000);
    expect(get(toasts)).toEqual([]);
  });

  it('removes a toast with timeout 0 at the next timer turn', () => {
    const toasts = createToasts();
    toasts.warning('now', 0);
    expect(get(toasts)).toHaveLength(1);
    vi.advanceTimersByTime(0);
    expect(get(toasts)).toEqual([]);
  });

  it('shows texts as they are and other values as JSON', () => {
    expect(toastText('plain')).toBe('plain');
    expect(toastText({ NotAvailable: 7 })).toBe('{"NotAvailable":7}');
  });
});
