// The keyframe toolbar's moves: adding or removing a key at the cursor, and going to the
// next or previous key.
import { SelectionType } from '$lib/model/enums';
import { absoluteKeyTime, loops, sampleEnd } from '$lib/model/sampleTime';
import type { SelectedKey, Selection, TimelineSample, TrackRow } from '$lib/model/types';

export type KeyEdit =
  | { kind: 'remove'; sampleId: string; keyId: string }
  | { kind: 'add'; sampleId: string; timestamp: number };

const lockedRows = (rows: readonly TrackRow[]) => new Set(rows.filter((r) => r.lock).map((r) => r.id));

/** What Add/Remove keyframe does at the cursor, or undefined for nothing. */
export function keyEditAt(
  selection: Selection | undefined,
  samples: readonly TimelineSample[],
  rows: readonly TrackRow[],
  cursor: number,
): KeyEdit | undefined {
  const locked = lockedRows(rows);
  if (selection?.type === SelectionType.Keyframe) {
    const s = samples.find((x) => x.id === selection.selection.sample);
    if (!s || locked.has(s.track) || s.keys.length <= 1) return undefined;
    return { kind: 'remove', sampleId: s.id, keyId: selection.selection.id };
  }
  // The smallest row id, not the highest row on screen: rows may have been reordered.
  const candidates = samples
    .filter((s) => !locked.has(s.track) && s.origin <= cursor && (sampleEnd(s) >= cursor || loops(s)))
    .sort((a, b) => a.track - b.track);
  const chosen = selection?.type === SelectionType.Sample ? new Set(selection.selection.map((s) => s.id)) : undefined;
  const target = (chosen && candidates.find((s) => chosen.has(s.id))) || candidates[0];
  if (!target) return undefined;
  const t = (cursor - target.origin) * target.speed;
  const same = target.keys.find((k) => k.timestamp === t);
  return same ? { kind: 'remove', sampleId: target.id, keyId: same.id } : { kind: 'add', sampleId: target.id, timestamp: t };
}

// The cursor usually sits on a key because it was put there from the key's own time; the
// round trip through timeline time can leave a few ulps either way, which must not count as
// a step to the next key. A nanosecond is far below any time the editor shows or snaps to.
const SAME_TIME = 1e-9;

function keysConsidered(
  selection: Selection | undefined,
  samples: readonly TimelineSample[],
  rows: readonly TrackRow[],
  anyLock: boolean,
): { key: SelectedKey; sample: TimelineSample }[] {
  const locked = lockedRows(rows);
  const withKeys = (s: TimelineSample) => s.keys.map((k) => ({ key: { ...k, sample: s.id }, sample: s }));
  if (selection?.type === SelectionType.Keyframe) {
    const s = samples.find((x) => x.id === selection.selection.sample);
    return s && (anyLock || !locked.has(s.track)) ? withKeys(s) : [];
  }
  if (selection?.type === SelectionType.Sample) {
    const ids = new Set(selection.selection.map((s) => s.id));
    return samples.filter((s) => ids.has(s.id) && (anyLock || !locked.has(s.track))).flatMap(withKeys);
  }
  return samples.filter((s) => !locked.has(s.track)).flatMap(withKeys);
}

export interface KeyStop {
  key: SelectedKey;
  /** Its time on the timeline. */
  time: number;
}

const timeOf = (e: { key: SelectedKey; sample: TimelineSample }) => absoluteKeyTime({ timestamp: e.key.timestamp, sample: e.sample });

/** The first key after the cursor among the keys the selection names. */
export function nextKey(selection: Selection | undefined, samples: readonly TimelineSample[], rows: readonly TrackRow[], cursor: number): KeyStop | undefined {
  const keys = keysConsidered(selection, samples, rows, false).sort((a, b) => timeOf(a) - timeOf(b));
  const hit = keys.find((e) => e.key.timestamp - (cursor - e.sample.origin) * e.sample.speed > SAME_TIME);
  return hit && { key: hit.key, time: timeOf(hit) };
}

/** The last key before the cursor; a selected key's or samples' keys count whatever their row's lock. */
export function previousKey(selection: Selection | undefined, samples: readonly TimelineSample[], rows: readonly TrackRow[], cursor: number): KeyStop | undefined {
  const keys = keysConsidered(selection, samples, rows, true).sort((a, b) => timeOf(b) - timeOf(a));
  const hit = keys.find((e) => e.key.timestamp + SAME_TIME < (cursor - e.sample.origin) * e.sample.speed);
  return hit && { key: hit.key, time: timeOf(hit) };
}
