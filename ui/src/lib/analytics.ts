// Usage analytics: the page reports its start once, before the root mounts. Whatever happens
// here must never stop the interface from starting, so every failure ends in a console line.
// The client's script is loaded only when the build names a project, and then apart from the
// page's own, so that it is not parsed before the first page shows.

export const LAUNCH_EVENT = 'App launched';

/** A project token: 32 lowercase hexadecimal characters. */
const TOKEN_SHAPE = /^[0-9a-f]{32}$/;
/** The build's placeholder: no analytics project, so nothing is sent. */
const NO_PROJECT = '0'.repeat(32);

/** The two calls the page makes of the analytics client. */
export interface AnalyticsClient {
  init(token: string, config?: { persistence?: 'cookie' | 'localStorage' }): unknown;
  track(event: string): unknown;
}

const loadClient = (): Promise<AnalyticsClient> =>
  import('mixpanel-browser/src/loaders/loader-module-core').then((m) => m.default);

/**
 * Initialises the analytics client with the project token and reports "App launched". Without
 * a client given, the analytics client is loaded first (only for a well-formed token).
 */
export function reportLaunch(client?: AnalyticsClient, token: string = import.meta.env.QS_ANALYTICS_TOKEN): void {
  try {
    if (token === NO_PROJECT) return;
    if (!TOKEN_SHAPE.test(token)) {
      console.warn('analytics: the project token is not 32 lowercase hexadecimal characters');
      return;
    }
    if (!client) {
      loadClient().then(
        (loaded) => reportLaunch(loaded, token),
        (error) => console.warn('analytics start failed', error),
      );
      return;
    }
    client.init(token, { persistence: 'localStorage' });
    client.track(LAUNCH_EVENT);
  } catch (error) {
    console.warn('analytics start failed', error);
  }
}
