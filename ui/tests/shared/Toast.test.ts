import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { render, screen } from '@testing-library/svelte';
import { tick } from 'svelte';
import { get } from 'svelte/store';
import Toast from '../../src/components/shared/Toast.svelte';
import { toasts, ToastType } from '$lib/notices/toasts';
import { rootFontSize } from '$lib/page/stores';
import { riseOffset } from '$lib/notices/motion';
import { animations } from '../dom-fakes';
import ToastHarness from './ToastHarness.svelte';

beforeEach(() => {
  vi.useFakeTimers();
  animations.length = 0;
});

afterEach(() => {
  vi.runAllTimers();
  vi.useRealTimers();
  rootFontSize.set(16);
});

describe('Toast', () => {
  it('shows a warning with its icon on the amber band, and a success without one', () => {
    render(Toast, { message: 'Saved', messageType: ToastType.Success });
    render(Toast, { message: 'NoFile', messageType: ToastType.Warning });
    const [success, warning] = screen.getAllByTestId('toast');
    for (const band of [success, warning]) expect(band).toHaveClass('flex', 'items-center', 'bg-[#ffb000]', 'text-black', 'px-3', 'py-2');
    expect(success).toHaveTextContent('Saved');
    expect(success.querySelector('[data-testid="warning-icon"]')).toBeNull();
    expect(warning.firstElementChild).toHaveAttribute('data-testid', 'warning-icon');
    expect(warning).toHaveTextContent('NoFile');
  });

  it.each([
    [{ InvalidData: 'missing field `tracks`' }, '{"InvalidData":"missing field `tracks`"}'],
    [-13, '-13'],
    ['<img src=x onerror=alert(1)>', '<img src=x onerror=alert(1)>'],
  ])('shows the message %j as plain text', (message, text) => {
    render(Toast, { message, messageType: ToastType.Warning });
    const shown = screen.getByTestId('toast-message');
    expect(shown.textContent).toBe(text);
    expect(shown.children).toHaveLength(0);
  });
});

describe('toast motion', () => {
  it('follows d·u·backIn(u): from 6.5 rem below, overshooting a little, to its place', () => {
    const d = 104;
    expect(riseOffset(0, d)).toBeCloseTo(104, 10);
    expect(riseOffset(1, d)).toBeCloseTo(0, 10);
    expect(riseOffset(0.5, d)).toBeCloseTo(104 * 0.5 * 0.25 * (2.70158 * 0.5 - 1.70158), 10);
    expect(riseOffset(0.5, d)).toBeLessThan(0);
  });

  it('rises in over 800 ms in rem of the root font size, and fades out over 300 ms', async () => {
    rootFontSize.set(20);
    render(ToastHarness);
    toasts.warning('NotConnected', 1000);
    await tick();
    await vi.advanceTimersByTimeAsync(0);

    const band = screen.getByTestId('toast');
    const enter = animations.filter((a) => a.element === band && a.duration > 0);
    expect(enter).toHaveLength(1);
    const { keyframes, duration } = enter[0];
    expect(duration).toBe(800);
    const offset = (k: Record<string, string>) => Number(/^translateY\((.*)px\)$/.exec(k.transform)?.[1]);
    const half = keyframes[(keyframes.length - 1) / 2];
    expect([offset(keyframes[0]), Number(keyframes[0].opacity)]).toEqual([expect.closeTo(130, 6), 0]);
    expect([offset(half), Number(half.opacity)]).toEqual([expect.closeTo(riseOffset(0.5, 130), 6), 0.5]);
    expect([offset(keyframes.at(-1)!), Number(keyframes.at(-1)!.opacity)]).toEqual([0, 1]);

    animations.length = 0;
    await vi.advanceTimersByTimeAsync(1000);
    await vi.advanceTimersByTimeAsync(1);
    const leave = animations.filter((a) => a.element === band && a.duration > 0);
    expect(leave).toHaveLength(1);
    expect(leave[0].duration).toBe(300);
    expect(leave[0].keyframes.map((k) => Number(k.opacity))).toEqual(
      [...leave[0].keyframes.keys()].map((i, _, all) => expect.closeTo(1 - i / (all.length - 1), 6)),
    );
    await vi.advanceTimersByTimeAsync(290);
    expect(screen.queryByTestId('toast')).not.toBeNull();
    await vi.advanceTimersByTimeAsync(15);
    expect(screen.queryByTestId('toast')).toBeNull();
  });

  it('shows two toasts in quick succession, oldest first, each leaving on its own time', async () => {
    render(ToastHarness);
    toasts.warning('first');
    await vi.advanceTimersByTimeAsync(200);
    toasts.warning('second');
    await vi.advanceTimersByTimeAsync(0);
    expect(screen.getAllByTestId('toast-message').map((m) => m.textContent)).toEqual(['first', 'second']);
    // Each leaves the list 3000 ms after its creation and the page after its 300 ms fade.
    await vi.advanceTimersByTimeAsync(2800);
    expect(get(toasts).map((t) => t.message)).toEqual(['second']);
    await vi.advanceTimersByTimeAsync(300 + 5);
    expect(screen.getAllByTestId('toast-message').map((m) => m.textContent)).toEqual(['second']);
    await vi.advanceTimersByTimeAsync(200);
    expect(get(toasts)).toEqual([]);
    await vi.advanceTimersByTimeAsync(300 + 5);
    expect(screen.queryAllByTestId('toast')).toHaveLength(0);
  });
});
