// Commands that move samples or change how long they play.
import { isDraft, original, type Draft } from 'immer';
import { copyKey, copyWaypoint } from '$lib/model/copy';
import { clampKeyTime, clampRepeatCount, clampSpeed, clampStartCrop, clampStopCrop, keySpan } from '$lib/model/limits';
import { shiftedTrack } from '$lib/model/placement';
import { effectiveStop, loops, playingLength, sampleEnd } from '$lib/model/sampleTime';
import type { SampleKey, TimelineSample, Waypoint } from '$lib/model/types';
import type { CommandEnv } from '../env';
import { find, flagged, neighbours, refusable, unlessRefused, type Command, type Samples } from './common';

type Placement = { id: string; origin: number; track: number };

/**
 * The drafts of the samples of these ids, found by reading the state itself: a search through
 * the draft would make a proxy of every sample it passes, which a large document's move pays for
 * in the find and again when the step is finished.
 */
function draftsOf(samples: Samples, ids: readonly string[]): Draft<TimelineSample>[] {
  const state: readonly TimelineSample[] = (isDraft(samples) && original(samples)) || samples;
  const wanted = new Set(ids);
  const found: Draft<TimelineSample>[] = [];
  state.forEach((x, i) => wanted.has(x.id) && found.push(samples[i]));
  return found;
}
type CropSide = 'start' | 'end';

/** The speed of s, unless another sample of its track is in the way of its end at that speed. */
function speedThatFits(samples: Samples, s: Draft<TimelineSample>, speed: number): number {
  const end = s.origin + playingLength({ ...s, speed });
  const m = neighbours(samples, s).find(
    (o) => (o.origin > s.origin && o.origin < end) || (o.origin < s.origin && sampleEnd(o) > s.origin),
  );
  if (!m) return speed;
  const span = (effectiveStop(s.duration, s.stopCrop) - s.startCrop) * s.repeatCount;
  return span / (m.origin - s.origin);
}

function cropEnd(s: Draft<TimelineSample>, value: number): void {
  s.stopCrop = clampStopCrop(s, value);
  const span = keySpan(s);
  const hadKeys = s.keys.length > 0;
  const first = s.keys[0] && copyKey(s.keys[0]);
  s.keys = s.keys.filter((k) => k.timestamp <= span);
  if (hadKeys && s.keys.length === 0) s.keys = [{ ...first, timestamp: clampKeyTime(s, s.stopCrop) }];
  s.waypoints = s.waypoints.filter((w) => w.timestamp <= span);
}

function cropStart(s: Draft<TimelineSample>, value: number): void {
  const newStart = clampStartCrop(s, value);
  const shift = s.startCrop - newStart;
  s.startCrop = newStart;
  const span = keySpan(s);
  const inside = (t: number) => t >= 0 && t <= span;
  const hadKeys = s.keys.length > 0;
  const last = s.keys.length > 0 ? copyKey(s.keys[s.keys.length - 1]) : undefined;
  for (const k of s.keys) k.timestamp += shift;
  for (const w of s.waypoints) w.timestamp += shift;
  s.keys = s.keys.filter((k) => inside(k.timestamp));
  s.waypoints = s.waypoints.filter((w) => inside(w.timestamp));
  if (hadKeys && s.keys.length === 0 && last) s.keys = [{ ...last, timestamp: 0 }];
}

export function timingCommands(
  env: CommandEnv,
): Record<'moveSamples' | 'updateSpeed' | 'updateRepeatCount' | 'cropSample' | 'loopSample' | 'deleteLoop', Command> {
  return {
    moveSamples: {
      forward: flagged(env, (samples, ids: string[], timeShift: number, trackShift: number) => {
        const rows = env.rows();
        const shift = Number.isFinite(timeShift) ? timeShift : 0; // a place must stay a number
        const before: Placement[] = [];
        for (const s of draftsOf(samples, ids)) {
          before.push({ id: s.id, origin: s.origin, track: s.track });
          s.origin += shift;
          s.track = shiftedTrack(rows, s.track, trackShift);
        }
        return [ids, timeShift, trackShift, before];
      }),
      // Restores the exact places (subtracting the shift again could round differently).
      reverse(samples: Samples, _ids: string[], _t: number, _r: number, before: Placement[], old: boolean) {
        const drafts = new Map(draftsOf(samples, before.map((b) => b.id)).map((s) => [s.id, s]));
        for (const b of before) {
          const s = drafts.get(b.id);
          if (s) [s.origin, s.track] = [b.origin, b.track];
        }
        env.setFlag(old);
        return samples;
      },
    },
    updateSpeed: {
      forward: flagged(env, (samples, { speed, id }: { speed: number; id: string }) => {
        const s = find(samples, id);
        if (!s) return [1, id];
        const before = s.speed;
        const fitted = speedThatFits(samples, s, speed);
        // A speed of 0 or less (samples that already overlap) or not a number leaves it as it is.
        const next = fitted > 0 ? clampSpeed(fitted) : undefined;
        if (next !== undefined) s.speed = next;
        return [before, id];
      }),
      reverse(samples: Samples, before: number, id: string, old: boolean) {
        const s = find(samples, id);
        if (s) s.speed = before;
        env.setFlag(old);
        return samples;
      },
    },
    updateRepeatCount: {
      forward: refusable(env, (samples, wanted: number, id: string) => {
        const s = find(samples, id);
        if (!s) return [id, undefined, []];
        const count = clampRepeatCount(wanted);
        if (count === s.repeatCount) return 'refused';
        const before = [id, s.repeatCount, s.keys.map(copyKey)];
        const end = s.origin + playingLength({ ...s, repeatCount: count });
        const blocked = neighbours(samples, s).some(
          (h) => (loops(h) && h.origin < end) || (h.origin > s.origin && h.origin <= end),
        );
        if (blocked) return before;
        const span = keySpan({ ...s, repeatCount: count });
        s.keys = s.keys.filter((k) => k.timestamp <= span);
        s.repeatCount = count;
        return before;
      }),
      reverse: unlessRefused((samples: Samples, id: string, count: number | undefined, keys: SampleKey[], old: boolean) => {
        const s = find(samples, id);
        if (s && count !== undefined) [s.repeatCount, s.keys] = [count, keys.map(copyKey)];
        env.setFlag(old);
        return samples;
      }),
    },
    cropSample: {
      forward: flagged(env, (samples, id: string, side: CropSide, value: number, origin: number) => {
        const s = find(samples, id);
        if (!s) return [id, side, undefined, undefined, undefined, undefined];
        const before = [id, side, side === 'end' ? s.stopCrop : s.startCrop, s.origin, s.keys.map(copyKey), s.waypoints.map(copyWaypoint)];
        if (Number.isFinite(origin)) s.origin = origin;
        if (side === 'end') cropEnd(s, value);
        else cropStart(s, value);
        return before;
      }),
      // Restores the crop, origin, keys and envelope exactly as they were.
      reverse(samples: Samples, id: string, side: CropSide, crop: number, origin: number, keys: SampleKey[] | undefined, points: Waypoint[], old: boolean) {
        const s = find(samples, id);
        if (s && keys !== undefined) {
          if (side === 'end') s.stopCrop = crop;
          else s.startCrop = crop;
          s.origin = origin;
          s.keys = keys.map(copyKey);
          s.waypoints = points.map(copyWaypoint);
        }
        env.setFlag(old);
        return samples;
      },
    },
    loopSample: {
      forward: refusable(env, (samples, id: string) => {
        const s = find(samples, id);
        if (!s) return [id, undefined];
        if (neighbours(samples, s).some((o) => o.origin > s.origin)) return 'refused';
        const before = s.repeatCount;
        s.repeatCount = 0;
        return [id, before];
      }),
      reverse: unlessRefused((samples: Samples, id: string, count: number | undefined, old: boolean) => {
        const s = find(samples, id);
        if (s && loops(s) && count !== undefined) s.repeatCount = count;
        env.setFlag(old);
        return samples;
      }),
    },
    deleteLoop: {
      // Keeps the count it replaced, so undo on a sample that did not loop does not make it loop.
      forward: flagged(env, (samples, id: string) => {
        const s = find(samples, id);
        const before = s?.repeatCount;
        if (s) s.repeatCount = 1;
        return [id, before];
      }),
      reverse(samples: Samples, id: string, before: number | undefined, old: boolean) {
        const s = find(samples, id);
        if (s && before !== undefined) s.repeatCount = before;
        env.setFlag(old);
        return samples;
      },
    },
  };
}
