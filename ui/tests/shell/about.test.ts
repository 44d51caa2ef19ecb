import { afterEach, describe, expect, it, vi } from 'vitest';
import { get } from 'svelte/store';
import { setTransport } from '$lib/bridge';
import { showAbout } from '$lib/shell/about';
import { toasts, ToastType } from '$lib/notices/toasts';
import { installFakeBridge, Refusal } from '../fake-bridge';

const VERSION = 'plugin:sdk|get_orv_version';

afterEach(() => {
  vi.runAllTimers();
  vi.useRealTimers();
  setTransport(undefined);
});

describe('showAbout', () => {
  it('asks the back end for the versions and shows nothing itself on success', async () => {
    vi.useFakeTimers();
    const fake = installFakeBridge({ [VERSION]: () => null });
    await showAbout();
    expect(fake.calls).toEqual([{ name: VERSION, args: {} }]);
    expect(get(toasts)).toEqual([]);
  });

  it.each([['a text', 'NotInitialized'], ['an object', { Unknown: -13 }]])(
    'shows a failure as a warning carrying the error value: %s',
    async (_, value) => {
      vi.useFakeTimers();
      installFakeBridge({ [VERSION]: () => { throw new Refusal(value); } });
      await showAbout();
      expect(get(toasts)).toMatchObject([{ type: ToastType.Warning, message: value, timeout: 3000 }]);
    },
  );
});
