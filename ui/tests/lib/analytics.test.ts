import { describe, expect, it, vi } from 'vitest';
import { LAUNCH_EVENT, reportLaunch, type AnalyticsClient } from '$lib/analytics';

vi.mock('mixpanel-browser/src/loaders/loader-module-core', () => ({
  default: { init: vi.fn(), track: vi.fn() },
}));

function client(fail?: 'init' | 'track'): AnalyticsClient & { calls: string[] } {
  const calls: string[] = [];
  const step = (name: string) => (...args: unknown[]) => {
    calls.push(`${name} ${String(args[0])}`);
    if (fail === name) throw new Error(`${name} failed`);
  };
  return { calls, init: step('init'), track: step('track') };
}

const TOKEN = '0123456789abcdef0123456789abcdef';

describe('reportLaunch', () => {
  it('initialises the client with the project token, then reports "App launched"', () => {
    const c = client();
    reportLaunch(c, TOKEN);
    expect(c.calls).toEqual([`init ${TOKEN}`, `track ${LAUNCH_EVENT}`]);
    expect(LAUNCH_EVENT).toBe('App launched');
  });

  it.each([
    ['the build placeholder', '0'.repeat(32)],
    ['a malformed token', '0123456789ABCDEF0123456789ABCDEF'],
    ['a short token', 'abc'],
  ])('sends nothing for %s', (_, token) => {
    const c = client();
    reportLaunch(c, token);
    expect(c.calls).toEqual([]);
  });

  it.each(['init', 'track'] as const)('never throws when %s fails', (step) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(() => reportLaunch(client(step), TOKEN)).not.toThrow();
    expect(warn).toHaveBeenCalled();
    warn.mockRestore();
  });

  it('uses the placeholder token of the build by default, so tests send nothing', async () => {
    const mixpanel = (await import('mixpanel-browser/src/loaders/loader-module-core')).default;
    reportLaunch();
    expect(mixpanel.init).not.toHaveBeenCalled();
  });

  it('loads the analytics client only for a project token, then reports the launch with it', async () => {
    const mixpanel = (await import('mixpanel-browser/src/loaders/loader-module-core')).default;
    reportLaunch(undefined, TOKEN);
    await vi.waitFor(() => expect(mixpanel.track).toHaveBeenCalledWith(LAUNCH_EVENT));
    expect(mixpanel.init).toHaveBeenCalledWith(TOKEN, { persistence: 'localStorage' });
  });
});
