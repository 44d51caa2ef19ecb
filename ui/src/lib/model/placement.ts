// Where samples may lie on a track: the collision tests and the placement searches for
// dragged and newly added samples.
import { loops, playingLength, sampleEnd } from './sampleTime';
import type { TimelineSample, TrackRow } from './types';

type Placed = Pick<TimelineSample, 'origin' | 'duration' | 'startCrop' | 'stopCrop' | 'speed' | 'repeatCount'>;

/** Collision of samples on one track; touching counts. */
export function samplesCollide(a: Placed, b: Placed): boolean {
  if (loops(a) && a.origin <= b.origin) return true;
  if (loops(b) && a.origin >= b.origin) return true;
  if (a.origin >= b.origin && a.origin <= sampleEnd(b)) return true;
  return a.origin <= b.origin && sampleEnd(a) >= b.origin;
}

/** Float noise allowed where two sums of seconds are meant to meet exactly. */
const SLACK = 1e-9;

/**
 * The looser test of a drag and of a drop's chosen place: whether a lies on or inside b (the
 * same start, or overlapping spans; a loop runs from its origin on). Meeting end to start is fine.
 */
export function movedCollide(a: Placed, b: Placed): boolean {
  if (Math.abs(a.origin - b.origin) < SLACK) return true;
  if (loops(a) && a.origin < sampleEnd(b) - SLACK) return true;
  if (loops(b) && b.origin < sampleEnd(a) - SLACK) return true;
  return !loops(a) && !loops(b) && a.origin < sampleEnd(b) - SLACK && b.origin < sampleEnd(a) - SLACK;
}

/** The id of the row `shift` rows below the row `track`; the track itself when there is none. */
export function shiftedTrack(rows: readonly TrackRow[], track: number, shift: number): number {
  const at = rows.findIndex((r) => r.id === track);
  const target = at < 0 ? undefined : rows[at + shift];
  return target ? target.id : track;
}

function uniq(values: number[]): number[] {
  return values.filter((v, i) => values.indexOf(v) === i);
}

function nearest(candidates: number[], to: number): number[] {
  return candidates
    .map((c, i) => ({ c, i }))
    .sort((x, y) => Math.abs(x.c - to) - Math.abs(y.c - to) || x.i - y.i)
    .map((x) => x.c);
}

function candidatesOnTrack(others: TimelineSample[], moved: TimelineSample[]): number[] | undefined {
  const nonLoopEnds = others.filter((o) => !loops(o)).map(sampleEnd);
  const lastEnd = nonLoopEnds.length ? Math.max(...nonLoopEnds) : 0;
  const found: number[] = [];
  for (const p of others) {
    if (loops(p) && moved.some(loops)) return undefined;
    let mine: number[] = [];
    if (loops(p)) {
      for (const d of moved) mine.push(p.origin - playingLength(d) - d.origin);
    } else {
      for (const d of moved) {
        if (loops(d)) {
          mine = [lastEnd - d.origin];
          break;
        }
        mine.push(p.origin - playingLength(d) - d.origin, sampleEnd(p) - d.origin);
      }
    }
    found.push(...uniq(mine));
  }
  return found;
}

/**
 * The time shift at which a dragged group of samples can land, trackShift rows below their
 * rows, as near as possible to `wanted`; undefined when there is none. Each moved sample is
 * tried against the samples of its target row alone, and the places nearest `wanted` are
 * tried first: a drag over a full pattern looks at a few rows, never at every pair.
 */
export function placeMovedSamples(
  others: readonly TimelineSample[],
  moved: readonly TimelineSample[],
  wanted: number,
  rows: readonly TrackRow[],
  trackShift: number,
): number | undefined {
  if (moved.length === 0) return wanted;
  const targets = moved.map((d) => shiftedTrack(rows, d.track, trackShift));
  const onTarget = new Map<number, TimelineSample[]>(targets.map((t) => [t, []]));
  for (const o of others) onTarget.get(o.track)?.push(o);
  const shift = Math.max(wanted, -Math.min(...moved.map((d) => d.origin)));
  const collidesAt = (at: number) =>
    moved.some((d, i) => {
      const placed = { ...d, origin: d.origin + at };
      return onTarget.get(targets[i])!.some((o) => movedCollide(placed, o));
    });
  if (!collidesAt(shift)) return shift;

  const all: number[] = [];
  for (const [t, list] of onTarget) {
    const found = candidatesOnTrack(
      list,
      moved.filter((_, i) => targets[i] === t),
    );
    if (found === undefined) return undefined;
    all.push(...found);
  }
  // A place beside one sample may lie on another: only the places where every moved sample is free count.
  const best = nearest(all, shift).find((c) => !collidesAt(c));
  if (best === undefined || moved.some((d) => d.origin + best < 0)) return undefined;
  return best;
}

/** Origins near s.origin at which a newly added sample s fits among the others of its track, nearest first. */
export function placeAddedSample(others: readonly TimelineSample[], s: TimelineSample): number[] {
  const free = (c: number) => !others.some((o) => movedCollide({ ...s, origin: c }, o));
  return addedCandidates(others, s).filter(free);
}

function addedCandidates(others: readonly TimelineSample[], s: TimelineSample): number[] {
  const length = playingLength(s);
  if (loops(s)) {
    if (others.some(loops)) return [];
    return [others.length ? Math.max(...others.map(sampleEnd)) : 0];
  }
  const before: number[] = [];
  for (const a of others) {
    const c = a.origin - length;
    if (c < 0) continue;
    if (others.some((l) => l !== a && l.origin < a.origin && sampleEnd(l) > c)) continue;
    before.push(c);
  }
  const after: number[] = [];
  for (const a of others) {
    if (loops(a)) continue;
    const c = sampleEnd(a);
    if (others.some((l) => l !== a && l.origin > c && l.origin < c + length)) continue;
    after.push(c);
  }
  return nearest(uniq([...before, ...after]), s.origin);
}
