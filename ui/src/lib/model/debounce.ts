/** A postponed call: `flush` makes a waiting call now, `cancel` drops it. */
export interface Debounced<A extends unknown[]> {
  (...args: A): void;
  flush(): void;
  cancel(): void;
}

/** A function that postpones calling f until delay ms pass without another call; f gets the last arguments. */
export function debounce<A extends unknown[]>(f: (...args: A) => void, delay = 500): Debounced<A> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  let waiting: A | undefined;
  const run = () => {
    const args = waiting;
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
    waiting = undefined;
    if (args && typeof f === 'function') f(...args);
  };
  const call = (...args: A) => {
    if (timer !== undefined) clearTimeout(timer);
    waiting = args;
    timer = setTimeout(run, delay);
  };
  call.flush = run;
  call.cancel = () => {
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
    waiting = undefined;
  };
  return call;
}
