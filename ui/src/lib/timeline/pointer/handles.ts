// The drags of a sample's handles: repeating, changing the speed and cropping at either end.
// Each gives the working copy's new values from the committed sample and the pointer's time;
// the release commits one command. Values stay within the limits of the pattern loader.
import { copyKey, copyWaypoint } from '$lib/model/copy';
import { clampKeyTime, clampRepeatCount, clampSpeed, clampStartCrop, clampStopCrop, keySpan } from '$lib/model/limits';
import { effectiveStop, loops, sampleEnd } from '$lib/model/sampleTime';
import type { SampleKey, TimelineSample, Waypoint } from '$lib/model/types';
import type { View } from '$lib/view/geometry';

/** What every handle drag reads. */
export interface HandleDrag {
  /** The sample as committed. */
  committed: TimelineSample;
  /** The other committed samples of its row. */
  others: readonly TimelineSample[];
  /** The timeline time under the pointer. */
  t: number;
}

const spanOf = (s: TimelineSample) => effectiveStop(s.duration, s.stopCrop) - s.startCrop;

/** The timeline time under page x: never left of the lanes. */
export function pointerTime(pointerX: number, timeOrigin: number, view: View): number {
  return view.start + (Math.max(0, pointerX - timeOrigin) * (view.end - view.start)) / view.width;
}

/** Ctrl/Meta on the end handle: the repeat count that reaches the pointer, when it fits on the row. */
export function repeatTo(d: HandleDrag, current: number): { repeatCount: number; keys: SampleKey[]; waypoints: Waypoint[] } | undefined {
  const s = d.committed;
  const span = spanOf(s);
  const n = clampRepeatCount(Math.max(1, Math.round((d.t - s.origin) / (span / s.speed))));
  if (n === current) return undefined;
  const end = sampleEnd({ ...s, repeatCount: n });
  if (d.others.some((o) => (loops(o) && o.origin < end) || (o.origin > s.origin && o.origin < end))) return undefined;
  const limit = span * n;
  return {
    repeatCount: n,
    keys: s.keys.filter((k) => k.timestamp <= limit).map(copyKey),
    waypoints: s.waypoints.filter((w) => w.timestamp <= limit).map(copyWaypoint),
  };
}

/** Shift on the end handle: the speed at which the sample ends at the pointer, or where the next sample starts. */
export function speedToEnd(d: HandleDrag, snapStep: number): number | undefined {
  const s = d.committed;
  const length = spanOf(s) * s.repeatCount;
  let speed = clampSpeed(length / (Math.max(d.t, s.origin + snapStep) - s.origin));
  if (speed === undefined) return undefined;
  const end = s.origin + length / speed;
  const m = d.others.find((o) => (o.origin > s.origin && o.origin < end) || (o.origin < s.origin && sampleEnd(o) > s.origin));
  if (m) {
    const fitted = length / (m.origin - s.origin);
    // Samples that already overlap give no speed that fits: the speed stays as it is.
    if (!(fitted > 0)) return undefined;
    speed = clampSpeed(fitted);
  }
  return speed;
}

/**
 * Shift on the start handle: moving left lengthens the sample. Gives the new speed and the
 * pointer x to measure the next move from (held back where the speed reached its limit).
 */
export function speedFromStart(s: TimelineSample, rememberedX: number, pointerX: number, view: View): { speed: number; fromX: number } | undefined {
  const V = view.end - view.start;
  const span = spanOf(s);
  const dt = ((rememberedX - pointerX) * V) / view.width;
  const raw = span / Math.abs(span / s.speed + dt);
  const speed = clampSpeed(raw);
  if (speed === undefined) return undefined;
  const fromX = speed === raw ? pointerX : pointerX + ((span / speed - span / s.speed) * view.width) / V;
  return { speed, fromX };
}

export interface EndCrop {
  stopCrop: number;
  /** False when the pointer is past the signal's end (no crop). */
  valid: boolean;
  keys: SampleKey[];
  waypoints: Waypoint[];
}

/** Keys and points within the span of `s`; when no key is left, a copy of `fallback` at `at`. */
function keptWithin(s: TimelineSample, keys: readonly SampleKey[], points: readonly Waypoint[], fallback: SampleKey | undefined, at: number) {
  const limit = keySpan(s);
  const inside = (t: number) => t >= 0 && t <= limit;
  let kept = keys.filter((k) => inside(k.timestamp));
  if (kept.length === 0 && fallback) kept = [{ ...copyKey(fallback), timestamp: clampKeyTime(s, at) }];
  return { keys: kept, waypoints: points.filter((w) => inside(w.timestamp)) };
}

/** Dragging the end handle: the stop point under the pointer, at least a snap step of signal long, before the next sample. */
export function cropEndTo(d: HandleDrag, snapStep: number): EndCrop {
  const s = d.committed;
  const m = snapStep * s.speed;
  let c = Math.max(m, effectiveStop(s.duration, s.stopCrop) - ((sampleEnd(s) - d.t) * s.speed) / s.repeatCount);
  let valid = true;
  if (c >= s.duration - 0.001) {
    c = 0;
    valid = false;
  } else if (c - s.startCrop <= m) {
    c = s.startCrop + m;
  }
  const end = sampleEnd({ ...s, stopCrop: c });
  const next = d.others.find((o) => o.origin > s.origin && o.origin < end);
  if (next) c = s.startCrop + ((next.origin - s.origin) * s.speed) / s.repeatCount;
  const stopCrop = clampStopCrop(s, c);
  const cropped = { ...s, stopCrop };
  const keys = s.keys.map(copyKey);
  const last = s.keys[s.keys.length - 1];
  return { stopCrop, valid, ...keptWithin(cropped, keys, s.waypoints.map(copyWaypoint), last, stopCrop) };
}

export interface StartCrop {
  origin: number;
  startCrop: number;
  valid: boolean;
  keys: SampleKey[];
  waypoints: Waypoint[];
}

/**
 * Dragging the start handle: the start point under the pointer, the origin following it so
 * that the rest of the signal stays in place, never into the previous sample.
 * `uncropped` is where the whole signal would start on the timeline.
 */
export function cropStartTo(d: HandleDrag, uncropped: number, secondsPerUnit: number): StartCrop {
  const s = d.committed;
  const stop = effectiveStop(s.duration, s.stopCrop);
  const m = Math.max((secondsPerUnit * s.speed) / 8, 0.01);
  let c = Math.min(stop - m, Math.max(0, s.startCrop + (d.t - s.origin) * s.speed));
  const valid = !(c === 0 || stop - c < 0.001);
  const start = uncropped + c / s.speed;
  const before = d.others.find((o) => o.origin < start && sampleEnd(o) > start);
  if (before) c = (sampleEnd(before) - uncropped) * s.speed;
  const startCrop = clampStartCrop(s, c);
  const origin = Math.max(0, uncropped + startCrop / s.speed);
  const shift = (s.origin - origin) * s.speed;
  const moved = { ...s, startCrop, origin };
  const keys = s.keys.map((k) => ({ ...copyKey(k), timestamp: k.timestamp + shift }));
  const points = s.waypoints.map((w) => ({ ...copyWaypoint(w), timestamp: w.timestamp + shift }));
  return { origin, startCrop, valid, ...keptWithin(moved, keys, points, s.keys[0], 0) };
}

/** Whether the end handle can be used: a sample that does not loop and ends inside the view. */
export const endHandleUsable = (s: TimelineSample, view: View): boolean => !loops(s) && sampleEnd(s) <= view.end;

/** Whether the start handle can be used: the sample's start is in the view. */
export const startHandleUsable = (s: TimelineSample, view: View): boolean => s.origin >= view.start;
