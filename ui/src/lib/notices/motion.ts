// The motion of a toast as it enters: it rises from below its place, overshooting a little
// at the start of the curve, while it fades in.

/** The back-in easing curve: slightly negative early on, 1 at u = 1. */
export function backIn(u: number): number {
  return u * u * (2.70158 * u - 1.70158);
}

/** Vertical offset in pixels at time fraction t (0 to 1) for a rise of `distance` pixels. */
export function riseOffset(t: number, distance: number): number {
  const u = 1 - t;
  return distance * u * backIn(u);
}

export const TOAST_ENTER_MS = 800;
export const TOAST_LEAVE_MS = 300;
/** How far below its place a toast starts, in rem. */
export const TOAST_RISE_REM = 6.5;
