// The store contract that components subscribe to: a subscriber gets the value at once and
// after every change; an invalidator, when given, is told first that a value is on its way.

export type Subscriber<T> = (value: T) => void;
export type Invalidator = () => void;
export type Unsubscriber = () => void;

export interface Readable<T> {
  subscribe(run: Subscriber<T>, invalidate?: Invalidator): Unsubscriber;
}

/** The current value of any store. */
export function readStore<T>(store: Readable<T>): T {
  let value!: T;
  store.subscribe((v) => (value = v))();
  return value;
}
