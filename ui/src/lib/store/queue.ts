// One delivery queue for every path store: a change made by a subscriber while calls are
// being delivered is delivered after all the calls already queued, in every path store.
// A held queue delivers nothing until the hold ends: the changes of one command across several
// stores reach their subscribers together, so that what is derived from more than one of them
// is computed once, from the finished state, never from a mix of old and new.
// A step held until later (holdingUntil) leaves its calls queued when it ends: they are
// delivered when its `later` releases them, or before anything else is delivered or held.

type Call = () => void;

const pending: Call[] = [];
let holds = 0;
let delivering = false;
// Calls of a step held until later wait in `pending`; the release of that step alone.
let waiting: (() => void) | undefined;

function flush(): void {
  delivering = true;
  let failed = false;
  let failure: unknown;
  try {
    for (let i = 0; i < pending.length; i++) {
      try {
        pending[i]();
      } catch (error) {
        // One failing subscriber must not keep the others from their values, nor block the queue.
        if (!failed) [failed, failure] = [true, error];
      }
    }
  } finally {
    pending.length = 0;
    delivering = false;
  }
  if (failed) throw failure;
}

/** Queues the calls; when the queue was idle and is not held, delivers until it is empty again. */
export function deliver(calls: Call[]): void {
  pending.push(...calls);
  if (!delivering && holds === 0) {
    waiting = undefined;
    flush();
  }
}

/** Delivers the calls of a step held until later now, if any wait. */
function deliverWaiting(): void {
  if (!waiting || delivering || holds > 0) return;
  waiting = undefined;
  if (pending.length > 0) flush();
}

/** After a hold whose work failed: the subscribers still hear what it changed; the work's own failure is the one reported. */
function flushAfterFailure(): void {
  try {
    flush();
  } catch {
    // reported after the work's own failure, which is rethrown
  }
}

/** Runs `work` with the queue held one level deeper; `ended` is told, once the level is let go, whether the work finished. */
function underHold<T>(work: () => T, ended: (done: boolean) => void): T {
  holds += 1;
  let done = false;
  try {
    const result = work();
    done = true;
    return result;
  } finally {
    holds -= 1;
    ended(done);
  }
}

/** Runs `work` with the queue held; what it queued is delivered when the outermost hold ends. */
export function holding<T>(work: () => T): T {
  deliverWaiting();
  return underHold(work, (done) => {
    if (holds === 0 && !delivering && pending.length > 0) {
      if (done) flush();
      else flushAfterFailure();
    }
  });
}

/**
 * Runs `work` with the queue held, as `holding` does; but what it queued waits when the hold
 * ends, until `later` calls the release it is given, or anything else is delivered or held
 * first. The stores' own state is the new one at once: only their subscribers hear of it later.
 */
export function holdingUntil<T>(work: () => T, later: (release: () => void) => void): T {
  deliverWaiting();
  if (holds > 0 || delivering) return holding(work);
  return underHold(work, (done) => {
    if (pending.length === 0) return;
    if (!done) return flushAfterFailure();
    const release = () => {
      if (waiting === release) deliverWaiting();
    };
    waiting = release;
    later(release);
  });
}
