// One delivery queue for every path store: a change made by a subscriber while calls are
// being delivered is delivered after all the calls already queued, in every path store.

type Call = () => void;

const pending: Call[] = [];

/** Queues the calls; when the queue was idle, delivers until it is empty again. */
export function deliver(calls: Call[]): void {
  const idle = pending.length === 0;
  pending.push(...calls);
  if (!idle) return;
  let failed = false;
  let failure: unknown;
  for (let i = 0; i < pending.length; i++) {
    try {
      pending[i]();
    } catch (error) {
      // One failing subscriber must not keep the others from their values, nor block the queue.
      if (!failed) [failed, failure] = [true, error];
    }
  }
  pending.length = 0;
  if (failed) throw failure;
}
