// Records the message of every toast added to a list, in order, however long each lives.
import type { Readable } from 'svelte/store';
import type { ToastMessage } from '$lib/notices/toasts';

export function toastLog(list: Readable<ToastMessage[]>): { messages: unknown[]; stop: () => void } {
  const seen = new Set<string>();
  const messages: unknown[] = [];
  let first = true;
  const stop = list.subscribe((entries) => {
    for (const t of entries) {
      if (seen.has(t.id)) continue;
      seen.add(t.id);
      if (!first) messages.push(t.message);
    }
    first = false;
  });
  return { messages, stop };
}

/** A promise with its settling functions, for answers that a test releases by hand. */
export function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
