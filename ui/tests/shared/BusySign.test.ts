// The window's busy sign in the page, by its rule and with the clock held: an open of the
// page's session that lasts less than the sign's moment shows nothing; one that lasts longer
// shows the sign and the wait cursor over the whole window, over the pattern shown before,
// until the new pattern is painted.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { render, screen } from '@testing-library/svelte';
import { get } from 'svelte/store';
import BusySign from '../../src/components/shared/BusySign.svelte';
import { setTransport } from '$lib/bridge';
import type { Pattern } from '$lib/model/record';
import { BUSY_AFTER_MS } from '$lib/notices/busy';
import { openPattern, tracks } from '$lib/session';
import { installFakeBridge, type FakeBridge } from '../fake-bridge';
import { resetSession } from '../timeline/session';

const pattern: Pattern = {
  duration: 1,
  tracks: [{ name: 'Opened', volume: 90, samples: [{
    timestamp: 0.5, signalIndex: 12, speed: 1, repeatCount: 1, preDelay: 0, postDelay: 0, maxDuration: 2, repeatSpat: false,
    startCrop: 0, stopCrop: 0, spatKeyframes: [{ timestamp: 0, weights: Array(20).fill(100) }], volumeKeyframes: [],
  }] },
  ],
  gui: { tracks: [{ muted: false, solo: false, lock: false, id: 3, color: null }] },
};
const file = { fileName: 'song.opn', parent: '/home/me' };

let bridge: FakeBridge;
let answer: (value: unknown) => void;

beforeEach(() => {
  vi.useFakeTimers();
  resetSession();
  bridge = installFakeBridge({
    'plugin:file|load_file': () => new Promise((resolve) => (answer = resolve)),
    'plugin:library|get_categories': () => [],
    'plugin:library|get_sample_infos': () => ({ name: 'S12', duration: 2 }),
  });
});
afterEach(() => {
  vi.useRealTimers();
  setTransport(undefined);
});

const sign = () => screen.queryByTestId('busy-sign');
const waitCursor = () => screen.getByTestId('busy-cover').classList.contains('cursor-wait');
const firstName = () => get(tracks)[0].name;

describe('the busy sign', () => {
  it('shows for an open slower than its moment, from the choice, until the new pattern is painted', async () => {
    render(BusySign);
    const before = firstName();
    const opening = openPattern();
    // The dialog is open: no sign, however long the user takes.
    await vi.advanceTimersByTimeAsync(10 * BUSY_AFTER_MS);
    expect([sign(), waitCursor()]).toEqual([null, false]);
    bridge.fire('opening_file', { bytes: 100 });
    await vi.advanceTimersByTimeAsync(BUSY_AFTER_MS - 1);
    expect([sign(), waitCursor()]).toEqual([null, false]);
    await vi.advanceTimersByTimeAsync(1);
    expect(sign()).not.toBeNull();
    expect(waitCursor()).toBe(true);
    expect(firstName()).toBe(before);
    answer({ file, pattern });
    await vi.advanceTimersByTimeAsync(0);
    expect(firstName()).toBe('Opened');
    // The new pattern is in the stores, not yet painted: the sign stays for its frames.
    expect(sign()).not.toBeNull();
    await vi.advanceTimersByTimeAsync(100);
    await opening;
    expect([sign(), waitCursor()]).toEqual([null, false]);
  });

  it('never shows for an open painted within its moment', async () => {
    render(BusySign);
    const seen: boolean[] = [];
    const observer = new MutationObserver(() => seen.push(sign() !== null));
    observer.observe(document.body, { childList: true, subtree: true, attributes: true });
    const opening = openPattern();
    bridge.fire('opening_file', { bytes: 100 });
    // Answered a third of the moment after the choice: its frames are painted well within it.
    await vi.advanceTimersByTimeAsync(BUSY_AFTER_MS / 3);
    answer({ file, pattern });
    await vi.advanceTimersByTimeAsync(10 * BUSY_AFTER_MS);
    await opening;
    observer.disconnect();
    expect(firstName()).toBe('Opened');
    expect(seen).not.toContain(true);
    expect(waitCursor()).toBe(false);
  });
});
