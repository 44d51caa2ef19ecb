import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { get } from 'svelte/store';
import { setTransport } from '$lib/bridge';
import { windowState } from '$lib/shell/windowState';
import { installFakeBridge, Refusal, type FakeBridge } from '../fake-bridge';

const CHECK = 'plugin:window|check_size';
let fake: FakeBridge;
let stop: () => void;

function checks() {
  return fake.calls.filter((c) => c.name === CHECK).length;
}

beforeEach(async () => {
  vi.useFakeTimers();
  fake = installFakeBridge({ [CHECK]: () => 'Default' });
  stop = await windowState.init();
});

afterEach(() => {
  stop();
  vi.useRealTimers();
  setTransport(undefined);
});

describe('windowState', () => {
  it('starts "Default" and asks nothing until the first resize', async () => {
    expect(get(windowState)).toBe('Default');
    await vi.runAllTimersAsync();
    expect(fake.calls).toEqual([]);
    expect(fake.listenerCount('resized')).toBe(1);
  });

  it('checks once for a burst of resizes in one turn and takes the answer', async () => {
    fake.handle(CHECK, () => 'Maximized');
    for (let i = 0; i < 5; i++) fake.fire('resized', null);
    expect(checks()).toBe(0);
    await vi.runAllTimersAsync();
    expect(checks()).toBe(1);
    expect(get(windowState)).toBe('Maximized');

    fake.handle(CHECK, () => 'Fullscreen');
    fake.fire('resized', null);
    await vi.runAllTimersAsync();
    expect(checks()).toBe(2);
    expect(get(windowState)).toBe('Fullscreen');
  });

  it('keeps its value when the check fails', async () => {
    fake.handle(CHECK, () => 'Maximized');
    fake.fire('resized', null);
    await vi.runAllTimersAsync();
    fake.handle(CHECK, () => {
      throw new Refusal('window gone');
    });
    fake.fire('resized', null);
    await vi.runAllTimersAsync();
    expect(checks()).toBe(2);
    expect(get(windowState)).toBe('Maximized');
  });

  it('does not let an overtaken answer replace a newer one', async () => {
    const answers: ((state: string) => void)[] = [];
    fake.handle(CHECK, () => new Promise((resolve) => answers.push(resolve)));
    fake.fire('resized', null);
    await vi.runAllTimersAsync();
    fake.fire('resized', null);
    await vi.runAllTimersAsync();
    expect(answers).toHaveLength(2);
    answers[1]('Default');
    answers[0]('Maximized');
    await vi.runAllTimersAsync();
    expect(get(windowState)).toBe('Default');
  });

  it('stops listening, and drops a resize still waiting, when stopped', async () => {
    fake.fire('resized', null);
    stop();
    await vi.runAllTimersAsync();
    fake.fire('resized', null);
    await vi.runAllTimersAsync();
    expect(checks()).toBe(0);
    expect(fake.listenerCount('resized')).toBe(0);
  });
});
