// The working samples of each lane. A lane whose samples are the very objects it had at the last
// change, in the same order, keeps its earlier list, and so its lane is not worked out again: a
// sample's move writes a new list in which only the moved samples are new objects. A list edited
// in place (written back as the same array: a crop, a key's or a point's drag) gives every lane
// a new list, since its objects may have changed.
import type { TimelineSample } from '$lib/model/types';

export interface LaneLists {
  /** The list the lanes were made from. */
  readonly from: readonly TimelineSample[];
  /** Each track's samples, in the list's order; a track with none has none here. */
  readonly lanes: ReadonlyMap<number, readonly TimelineSample[]>;
}

/** The list of a lane with no samples, the same every time. */
export const NO_SAMPLES: readonly TimelineSample[] = Object.freeze([]);

const same = (a: readonly TimelineSample[] | undefined, b: readonly TimelineSample[]) =>
  a !== undefined && a.length === b.length && a.every((s, i) => s === b[i]);

/** The lanes of `list`, keeping those of `kept` that are unchanged (see above). */
export function laneLists(list: readonly TimelineSample[], kept?: LaneLists): LaneLists {
  const made = new Map<number, TimelineSample[]>();
  for (const s of list) {
    const lane = made.get(s.track);
    if (lane) lane.push(s);
    else made.set(s.track, [s]);
  }
  const reuse = kept !== undefined && kept.from !== list;
  const lanes = new Map<number, readonly TimelineSample[]>();
  for (const [track, lane] of made) {
    const before = reuse ? kept.lanes.get(track) : undefined;
    lanes.set(track, before && same(before, lane) ? before : lane);
  }
  return { from: list, lanes };
}
