// The one way the interface talks to the back end: commands (invoke), events from the
// back end (listen) and events to it (emit). The program's shell injects `window.__qs`
// before the page's scripts run; without it (tests, a plain browser) invoke rejects with
// "bridge unavailable" and listen and emit do nothing.

/** The record a listener receives for each emission. */
export interface BridgeEvent<T> {
  event: string;
  payload: T;
}

/** What the shell injects as `window.__qs`. */
export interface Transport {
  /** Resolves with the success value; rejects with the error value as sent (a string or an object). */
  invoke(name: string, args: object): Promise<unknown>;
  listen(event: string, handler: (record: BridgeEvent<unknown>) => void): number;
  unlisten(id: number): void;
  emit(event: string, payload: unknown): void;
}

declare global {
  interface Window {
    __qs?: Transport;
  }
}

export const UNAVAILABLE = 'bridge unavailable';

let replacement: Transport | null | undefined;

/** Replaces the transport (tests); `undefined` goes back to `window.__qs`, `null` means none. */
export function setTransport(transport: Transport | null | undefined): void {
  replacement = transport;
}

function transport(): Transport | null {
  if (replacement !== undefined) return replacement;
  return typeof window !== 'undefined' && window.__qs ? window.__qs : null;
}

/** Runs a back-end command; the promise rejects with the command's error value unchanged. */
export async function invoke<T>(name: string, args: object = {}): Promise<T> {
  const t = transport();
  if (!t) throw UNAVAILABLE;
  return (await t.invoke(name, args)) as T;
}

/** Calls handler for every emission of event; resolves with the function that stops it. */
export async function listen<T>(
  event: string,
  handler: (record: BridgeEvent<T>) => void,
): Promise<() => void> {
  const t = transport();
  if (!t) return () => {};
  const id = t.listen(event, handler as (record: BridgeEvent<unknown>) => void);
  let listening = true;
  return () => {
    if (!listening) return;
    listening = false;
    t.unlisten(id);
  };
}

/** Sends an event to the back end's listeners (fire and forget). */
export async function emit(event: string, payload: unknown = null): Promise<void> {
  transport()?.emit(event, payload);
}
