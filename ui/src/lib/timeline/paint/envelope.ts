// The volume envelope of a sample block: coordinates inside its box, the level line, and
// where selected points go while they are dragged.
import { keySpan } from '$lib/model/limits';
import { absoluteKeyTime, loops } from '$lib/model/sampleTime';
import type { SampleKey, TimelineSample, Waypoint } from '$lib/model/types';
import type { View } from '$lib/view/geometry';

/** The box starts at the block's left edge: the later of the view's start and the origin. */
export const boxStartTime = (s: Pick<TimelineSample, 'origin'>, view: View): number => Math.max(view.start, s.origin);

/** x in the box of a sample time. */
export function pointX(s: TimelineSample, timestamp: number, view: View): number {
  return ((absoluteKeyTime({ timestamp, sample: s }) - boxStartTime(s, view)) * view.width) / (view.end - view.start);
}

export const pointY = (volume: number, height: number): number => height * (1 - volume / 100);

/** The volume at page y over a box whose top is at `top`. */
export const volumeAt = (pageY: number, top: number, height: number): number => 100 - ((pageY - top) * 100) / height;

/** The timeline time at page x over a box whose left edge is at `left`. */
export function timeAt(s: TimelineSample, pageX: number, left: number, view: View): number {
  return ((pageX - left) * (view.end - view.start)) / view.width + boxStartTime(s, view);
}

export interface Segment {
  x1: number;
  y1: number;
  x2: number;
  y2: number;
}

export const byTime = (points: readonly Waypoint[]): Waypoint[] => [...points].sort((a, b) => a.timestamp - b.timestamp);

/** The level line: flat from the box's left to the first point, through the points, flat after the last. */
export function envelopeSegments(s: TimelineSample, view: View, height: number, boxWidth: number): Segment[] {
  const points = byTime(s.waypoints);
  if (points.length === 0) return [];
  const at = (p: Waypoint) => ({ x: pointX(s, p.timestamp, view), y: pointY(p.volume, height) });
  const first = at(points[0]);
  const segments: Segment[] = [{ x1: 0, y1: first.y, x2: first.x, y2: first.y }];
  for (let i = 1; i < points.length; i++) {
    const a = at(points[i - 1]);
    const b = at(points[i]);
    segments.push({ x1: a.x, y1: a.y, x2: b.x, y2: b.y });
  }
  const last = at(points[points.length - 1]);
  const right = loops(s) ? boxWidth : pointX(s, keySpan(s), view);
  segments.push({ x1: last.x, y1: last.y, x2: right, y2: last.y });
  return segments;
}

export interface PointDrag {
  /** The committed sample. */
  sample: TimelineSample;
  /** The committed records of the selected points. */
  points: readonly Waypoint[];
  /** Pointer travel since the press, px. */
  dx: number;
  dy: number;
  view: View;
  height: number;
  snapStep: number;
}

/** Where the dragged points go: id → {timestamp, volume}, kept inside 0..100 and the sample's span, snapped onto keys. */
export function draggedPoints(d: PointDrag): Map<string, { timestamp: number; volume: number }> {
  const { sample: s, points } = d;
  if (points.length === 0) return new Map();
  const volumes = points.map((p) => p.volume);
  const times = points.map((p) => p.timestamp);
  const up = Math.min(100, 100 - Math.max(...volumes));
  const down = Math.max(-100, -Math.min(...volumes));
  const span = keySpan(s);
  const right = Math.min(span, span - Math.max(...times));
  const left = loops(s) ? -Math.min(...times) : Math.max(-span, -Math.min(...times));
  const dt = (d.dx * (d.view.end - d.view.start) * s.speed) / d.view.width;
  const dv = Math.min(up, Math.max(down, (-d.dy * 100) / d.height));
  let shift = Math.max(left, dt);
  if (!loops(s)) shift = Math.min(shift, right);
  shift = snappedShift(points, s.keys, shift, d.snapStep);
  return new Map(points.map((p) => [p.id, { timestamp: p.timestamp + shift, volume: p.volume + dv }]));
}

/** A shift that puts a point within half a snap step of a key exactly onto it. */
function snappedShift(points: readonly Waypoint[], keys: readonly SampleKey[], shift: number, snapStep: number): number {
  let result = shift;
  for (const p of points) {
    const key = keys.find((k) => Math.abs(k.timestamp - (p.timestamp + result)) <= snapStep / 2);
    if (key) result = key.timestamp - p.timestamp;
  }
  return result;
}

export interface Band {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** The rectangle between two corners. */
export const bandBetween = (a: { x: number; y: number }, b: { x: number; y: number }): Band => ({
  x: Math.min(a.x, b.x),
  y: Math.min(a.y, b.y),
  width: Math.abs(a.x - b.x),
  height: Math.abs(a.y - b.y),
});

/** The points whose place in the box lies inside the band. */
export function pointsInBand(s: TimelineSample, band: Band, view: View, height: number): Waypoint[] {
  return s.waypoints.filter((p) => {
    const x = pointX(s, p.timestamp, view);
    const y = pointY(p.volume, height);
    return x >= band.x && x <= band.x + band.width && y >= band.y && y <= band.y + band.height;
  });
}

/** Whether the working points differ from the committed ones, point by point. */
export function pointsChanged(working: readonly Waypoint[], committed: readonly Waypoint[]): boolean {
  if (working.length !== committed.length) return true;
  return working.some((w) => {
    const c = committed.find((x) => x.id === w.id);
    return !c || c.timestamp !== w.timestamp || c.volume !== w.volume;
  });
}
