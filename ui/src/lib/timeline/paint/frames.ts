// Paint work gathered per animation frame: however many changes ask a canvas to be painted
// again before the next frame, it is painted once, with what holds at that frame.
type Job = () => void;

const pending = new Map<object, Job>();
let frame = 0;

function run() {
  frame = 0;
  const jobs = [...pending.values()];
  pending.clear();
  for (const job of jobs) job();
}

/** Runs `job` once in the next animation frame; a later call for the same `owner` replaces it. */
export function paintNextFrame(owner: object, job: Job): void {
  pending.set(owner, job);
  if (!frame) frame = requestAnimationFrame(run);
}

/** Forgets the pending job of `owner` (it is going away). */
export function cancelPaint(owner: object): void {
  pending.delete(owner);
}

/** Runs every pending job now (tests, and a caller that must show its change in this frame). */
export function paintNow(): void {
  if (frame) cancelAnimationFrame(frame);
  run();
}

/** A stretch of a canvas from `left` to `right` across its whole height, CSS pixels; empty when `right <= left`. */
export interface Span {
  left: number;
  right: number;
}

export const NO_SPAN: Span = { left: 0, right: 0 };

/** The least span that holds both. */
export function spanUnion(a: Span, b: Span): Span {
  if (a.right <= a.left) return b;
  if (b.right <= b.left) return a;
  return { left: Math.min(a.left, b.left), right: Math.max(a.right, b.right) };
}

/**
 * Sizes a canvas for `width` × `height` CSS pixels at `ratio` device pixels to the CSS pixel
 * and gives its context, scaled so that drawing is in CSS pixels; undefined without a 2D context.
 * With `clear`, only that span is cleared (the caller knows the rest holds nothing): the web
 * view then shows again only what was cleared or drawn, not the whole canvas.
 */
export function preparedContext(
  canvas: HTMLCanvasElement, width: number, height: number, ratio = 1, clear?: Span,
): CanvasRenderingContext2D | undefined {
  const w = Math.max(0, Math.round(width * ratio));
  const h = Math.max(0, Math.round(height * ratio));
  // Setting a canvas's size clears and reallocates it even when the size is the same.
  if (canvas.width !== w) canvas.width = w;
  if (canvas.height !== h) canvas.height = h;
  // A style written again, even unchanged, is parsed again.
  const [cssWidth, cssHeight] = [`${width}px`, `${height}px`];
  if (canvas.style.width !== cssWidth) canvas.style.width = cssWidth;
  if (canvas.style.height !== cssHeight) canvas.style.height = cssHeight;
  const ctx = canvas.getContext('2d');
  if (!ctx) return undefined;
  ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
  if (!clear) ctx.clearRect(0, 0, width, height);
  else if (clear.right > clear.left) ctx.clearRect(clear.left, 0, clear.right - clear.left, height);
  return ctx;
}
