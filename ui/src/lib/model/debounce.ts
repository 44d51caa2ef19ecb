/** A function that postpones calling f until delay ms pass without another call; f gets the last arguments. */
export function debounce<A extends unknown[]>(f: (...args: A) => void, delay = 500): (...args: A) => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  return (...args: A) => {
    if (timer !== undefined) clearTimeout(timer);
    timer = setTimeout(() => {
      timer = undefined;
      if (typeof f === 'function') f(...args);
    }, delay);
  };
}
