// A stand-in for the shell's transport: commands answer from a table of handlers,
// emitted events are recorded, and tests fire back-end events by hand.
import { setTransport, type BridgeEvent, type Transport } from '$lib/bridge';

export type Handler = (args: Record<string, unknown>) => unknown;

/** Thrown from a handler to make the command fail with this exact error value. */
export class Refusal {
  constructor(readonly value: unknown) {}
}

export interface FakeBridge extends Transport {
  /** Every invoke, in order. */
  calls: { name: string; args: Record<string, unknown> }[];
  /** Every event emitted by the interface, in order. */
  emitted: { event: string; payload: unknown }[];
  handle(name: string, handler: Handler): void;
  fire(event: string, payload: unknown): void;
  listenerCount(event: string): number;
}

export function fakeBridge(handlers: Record<string, Handler> = {}): FakeBridge {
  const table = new Map(Object.entries(handlers));
  const listeners = new Map<number, { event: string; handler: (r: BridgeEvent<unknown>) => void }>();
  let next = 1;
  const fake: FakeBridge = {
    calls: [],
    emitted: [],
    async invoke(name, args) {
      const record = args as Record<string, unknown>;
      fake.calls.push({ name, args: record });
      const handler = table.get(name);
      if (!handler) throw `command ${name} not found`;
      try {
        return await handler(record);
      } catch (error) {
        throw error instanceof Refusal ? error.value : error;
      }
    },
    listen(event, handler) {
      listeners.set(next, { event, handler });
      return next++;
    },
    unlisten(id) {
      listeners.delete(id);
    },
    emit(event, payload) {
      fake.emitted.push({ event, payload });
    },
    handle(name, handler) {
      table.set(name, handler);
    },
    fire(event, payload) {
      for (const l of [...listeners.values()]) if (l.event === event) l.handler({ event, payload });
    },
    listenerCount(event) {
      return [...listeners.values()].filter((l) => l.event === event).length;
    },
  };
  return fake;
}

/**
 * Settles once every piece of work that waits on no held answer has run: the fake answers
 * without timers, and a task comes only after all the promise work before it.
 */
export const settled = (): Promise<void> => new Promise((resolve) => setTimeout(resolve, 0));

/** Installs a fake bridge for the current test file; returns it. */
export function installFakeBridge(handlers: Record<string, Handler> = {}): FakeBridge {
  const fake = fakeBridge(handlers);
  setTransport(fake);
  return fake;
}

/** The pattern record a play command carried (it travels as its JSON text). */
export function sentPattern(args: Record<string, unknown>): unknown {
  return typeof args.pattern === 'string' ? JSON.parse(args.pattern) : args.pattern;
}
