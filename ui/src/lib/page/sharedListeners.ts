// Listeners on the window and the document that many components hold at once (every sample
// block's handles and envelope): one real listener per target, event and phase, with a set of
// handlers behind it. The web view checks every listener already on a target each time one is
// added, so thousands of components adding their own made each block's mount slower than the
// last. Handlers run in the order they were added; one added while an event is handled first
// hears the next event, as with addEventListener.
type Handler = (event: Event) => void;

const hubs = new Map<EventTarget, Map<string, Set<Handler>>>();

/** Listens for `type` on `target` until the returned function is called. */
export function listenShared<E extends Event>(target: Window | Document, type: string, handler: (event: E) => void, capture = false): () => void {
  let byType = hubs.get(target);
  if (!byType) hubs.set(target, (byType = new Map()));
  const key = `${type}:${capture ? 'capture' : 'bubble'}`;
  let handlers = byType.get(key);
  if (!handlers) {
    const set = new Set<Handler>();
    target.addEventListener(type, (event) => [...set].forEach((h) => set.has(h) && h(event)), capture);
    byType.set(key, (handlers = set));
  }
  const own: Handler = (event) => handler(event as E);
  handlers.add(own);
  return () => void handlers.delete(own);
}
