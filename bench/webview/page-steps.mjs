// Page sources the editor's benchmarks run through the inspector (page.run).

/**
 * One action timed in the page, from a frame's end: its script (to the end of its microtasks),
 * the animation frame callbacks of the frame after it, and the rendering up to the frame after
 * that; `all` is the whole. `action` is the source of a function of no arguments.
 */
export const timedStep = (action) => `async () => {
  await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  const t0 = performance.now();
  let f = 0;
  requestAnimationFrame(() => (f = performance.now()));
  (${action})();
  await new Promise((r) => queueMicrotask(() => queueMicrotask(() => queueMicrotask(r))));
  const t1 = performance.now();
  await new Promise((r) => requestAnimationFrame(r));
  const t2 = performance.now();
  await new Promise((r) => requestAnimationFrame(r));
  const t3 = performance.now();
  return { script: t1 - t0, callbacks: t2 - f, render: t3 - t2, all: t3 - t0 };
}`;

/** Where the pointer rests over the lanes: a quarter of their width in, halfway down the lanes in sight (page pixels). */
export const LANES_POINT = `async () => {
  const lanes = document.querySelector('[data-testid="lanes"]').getBoundingClientRect();
  const body = document.querySelector('[data-testid="timeline-body"]').getBoundingClientRect();
  const top = Math.max(lanes.top, body.top);
  const bottom = Math.min(lanes.bottom, body.bottom);
  return [Math.round(lanes.left + lanes.width / 4), Math.round((top + bottom) / 2)];
}`;
