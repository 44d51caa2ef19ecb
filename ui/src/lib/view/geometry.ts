// Timeline geometry: one ruler unit is `secondsPerUnit` seconds drawn 200 pixels wide
// (8 divisions of 25 pixels). S = viewStart, E = viewEnd, W = the drawing width.

export const UNIT_PIXELS = 200;

/** floor((1 / zoom) × 100) / 100: 1/8 s shows as 0.12. */
export const secondsPerUnit = (zoom: number): number => Math.floor((1 / zoom) * 100) / 100;

export const viewEndOf = (start: number, unit: number, width: number): number => start + (unit * width) / UNIT_PIXELS;

export const scrollLengthOf = (patternEnd: number, unit: number): number => patternEnd + 5 * unit;

export const snapStepOf = (unit: number): number => Math.max(0.01, unit / 8);

export interface View {
  start: number;
  end: number;
  width: number;
}

export function timeToX(t: number, { start, end, width }: View): number {
  const x = ((t - start) * width) / (end - start);
  return Number.isNaN(x) ? 0 : x;
}

export function xToTime(x: number, { start, end, width }: View): number {
  return start + (x * (end - start)) / width;
}

/**
 * Ctrl/Meta + wheel at x over an element `elementWidth` wide: the new viewStart and the zoom
 * command to dispatch, or undefined at the zoom limits. The time under the pointer stays put
 * when the element is as wide as the timeline.
 */
export function wheelZoom(
  view: View,
  zoom: number,
  unit: number,
  x: number,
  elementWidth: number,
  deltaY: number,
): { viewStart: number; command: 'zoom' | 'deZoom' } | undefined {
  const p = xToTime(x, { ...view, width: elementWidth });
  const scaled = (factor: number) =>
    Math.max(0, p + (factor * (view.start - p) * ((elementWidth * unit) / UNIT_PIXELS)) / (view.end - view.start));
  if (deltaY < 0 && zoom < 64) return { viewStart: scaled(0.5), command: 'zoom' };
  if (deltaY > 0 && zoom > 1 / 64) return { viewStart: scaled(2), command: 'deZoom' };
  return undefined;
}

/** Shift + wheel: a tenth of the view forward for a negative delta, back (not below 0) for a positive one. */
export function wheelPan(view: View, deltaX: number, deltaY: number): number {
  const step = (view.end - view.start) / 10;
  if (deltaY < 0 || deltaX < 0) return view.start + step;
  if (deltaY > 0 || deltaX > 0) return view.start < step ? 0 : view.start - step;
  return view.start;
}

/** Dragging the view by dx pixels over an element `elementWidth` wide, never past the scroll length. */
export function dragView(view: View, dx: number, elementWidth: number, scrollLength: number): number {
  const span = view.end - view.start;
  const candidate = view.start + (dx * span) / elementWidth;
  const upper = scrollLength > view.end ? scrollLength - span : view.start;
  return Math.min(Math.max(candidate, 0), upper);
}

export interface Thumb {
  /** Percent of the track. */
  widthPercent: number;
  /** Pixels from the track's left. */
  left: number;
}

export function scrollbarThumb(view: View, scrollLength: number): Thumb {
  const total = Math.max(scrollLength, view.end);
  const widthPercent = Math.min(100, Math.max(5, ((view.end - view.start) * 100) / total));
  const left = Math.min((view.start / total) * view.width, view.width * (1 - widthPercent / 100));
  return { widthPercent, left };
}

/** The viewStart after dragging the thumb by dx pixels; undefined while the thumb fills the track. */
export function dragThumb(view: View, scrollLength: number, dx: number): number | undefined {
  const thumb = scrollbarThumb(view, scrollLength);
  const thumbWidth = (view.width * thumb.widthPercent) / 100;
  if (thumbWidth >= view.width) return undefined;
  const left = Math.max(0, Math.min(thumb.left + dx, view.width - thumbWidth));
  return (left * scrollLength) / view.width;
}
