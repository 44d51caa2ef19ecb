// The key diamonds of the ruler: which keys show, how large and in which colour, and where a
// dragged key lands in its sample.
import { SelectionType } from '$lib/model/enums';
import { colorOf } from '$lib/model/palette';
import { absoluteKeyTime, effectiveStop, loops } from '$lib/model/sampleTime';
import type { SelectedKey, Selection, TimelineSample, TrackRow } from '$lib/model/types';
import { keySpan } from '$lib/model/limits';
import { blockBox } from './blocks';
import { timeToX, type View } from '$lib/view/geometry';
import { pressable } from './lanes';
import { timeIndex, type TimeIndex } from './timeIndex';

export interface KeyMark {
  key: SelectedKey;
  /** Centre on the ruler. */
  x: number;
  /** Side of the square, px. */
  size: number;
  fill: string;
  /** The selected key is outlined. */
  outlined: boolean;
  /**
   * The diamond has an element that takes the pointer: a key of a block wide enough to press,
   * or of the selection. The others are painted and found by where they are pressed.
   */
  element: boolean;
}

const GREY = '#707070';

function selectedIds(selection: Selection | undefined): Set<string> {
  return new Set(selection?.type === SelectionType.Sample ? selection.selection.map((s) => s.id) : []);
}

/** The sides of a key's diamond in rem: another's, one of the selected sample or of the selected key's, the selected key's. */
const SIZES_REM = [0.3, 0.625, 0.8];
const LARGEST_REM = SIZES_REM[2];

/** The latest time of a key in its sample, from the sample's start: its last pass's end, or none when it loops. */
const keyLimit = (s: TimelineSample): number => (loops(s) ? Infinity : effectiveStop(s.duration, s.stopCrop) * s.repeatCount);

/** The time a sample's keys may take on the timeline: from its origin to its last pass's end, or on when it loops. */
const keyTimes = (s: TimelineSample): [number, number] => {
  const last = loops(s) ? Infinity : absoluteKeyTime({ timestamp: keyLimit(s), sample: s });
  return [Math.min(s.origin, last), Math.max(s.origin, last)];
};

// The samples' index by key time, made once per list of samples (a new list for each change).
const indexes = new WeakMap<readonly TimelineSample[], TimeIndex<TimelineSample>>();
function keyIndex(samples: readonly TimelineSample[]): TimeIndex<TimelineSample> {
  let index = indexes.get(samples);
  if (!index) {
    index = timeIndex(samples, (s) => keyTimes(s)[0], (s) => keyTimes(s)[1]);
    indexes.set(samples, index);
  }
  return index;
}

/**
 * The diamonds of the given samples' keys that lie in the view or within one diamond of it.
 * While the view is `moving`, only the keys of the selection get elements: the others are
 * painted, so that a step of a zoom or a pan moves no element but those being edited.
 */
export function keyMarks(
  samples: readonly TimelineSample[],
  rows: readonly TrackRow[],
  selection: Selection | undefined,
  view: View,
  rem: number,
  moving = false,
): KeyMark[] {
  const chosen = selectedIds(selection);
  const key = selection?.type === SelectionType.Keyframe ? selection.selection : undefined;
  const marks: KeyMark[] = [];
  // Diamonds that would cover one another exactly (on the same half pixel, of one size, none
  // outlined) are kept once, as the later of them, which is drawn on top: an element under
  // another of its size could take no press. Painted ones and elements are kept apart, as
  // the elements lie over the painted diamonds.
  const painted = new Map<number, number>();
  // The sample of each mark's key: a mark holds the record's key until the covered marks are
  // known, and the kept ones alone then get their copy.
  const sampleOf: string[] = [];
  const byId = new Map(rows.map((r) => [r.id, { locked: r.lock === true, color: colorOf(r.color) }]));
  // The largest diamond's reach beyond the view, in seconds: samples farther away have no mark.
  const reach = (LARGEST_REM * rem * (view.end - view.start)) / view.width;
  for (const s of keyIndex(samples).near(view.start - reach, view.end + reach)) {
    const row = byId.get(s.track);
    const locked = row?.locked === true;
    const trackColor = row ? row.color : GREY;
    const ofKeySample = key?.sample === s.id;
    const ofSelected = chosen.has(s.id) && !locked;
    const limit = keyLimit(s);
    let wide: boolean | undefined;
    for (const k of s.keys) {
      if (k.timestamp < 0 || k.timestamp > limit) continue;
      const isSelected = ofKeySample && key?.id === k.id;
      const grade = isSelected ? 2 : ofSelected || ofKeySample ? 1 : 0;
      const size = SIZES_REM[grade] * rem;
      const margin = (size * (view.end - view.start)) / view.width;
      const t = absoluteKeyTime({ timestamp: k.timestamp, sample: s });
      if (!(t >= view.start - margin && t <= view.end + margin)) continue;
      wide ??= !moving && pressable(blockBox(s, view), rem);
      const x = timeToX(t, view);
      const element = wide || isSelected || ofKeySample || ofSelected;
      const fill = isSelected || ofKeySample || ofSelected ? trackColor : GREY;
      // The half pixel, the size and whether it is an element, as one number.
      const place = (Math.round(x * 2) * 3 + grade) * 2 + (element ? 1 : 0);
      const covered = isSelected ? undefined : painted.get(place);
      const mark: KeyMark = { key: k as SelectedKey, x, size, fill, outlined: isSelected, element };
      if (covered !== undefined) {
        marks[covered] = mark;
        sampleOf[covered] = s.id;
        continue;
      }
      if (!isSelected) painted.set(place, marks.length);
      marks.push(mark);
      sampleOf.push(s.id);
    }
  }
  // The volumes are the record's own: a press copies the key.
  marks.forEach((m, i) => (m.key = { ...m.key, sample: sampleOf[i] }));
  return marks;
}

/**
 * The sample time of a key dragged to page x: within the sample's passes, not before 0, and
 * onto an envelope point that lies within half a snap step.
 */
export function draggedKeyTime(
  s: TimelineSample,
  pointerX: number,
  timeOrigin: number,
  view: View,
  snapStep: number,
): number {
  const t = view.start + (Math.max(0, pointerX - timeOrigin) * (view.end - view.start)) / view.width;
  let ts = (t - s.origin) * s.speed;
  if (!loops(s)) ts = Math.min(ts, keySpan(s));
  if (ts < 0) ts = 0;
  for (const w of s.waypoints) if (Math.abs(w.timestamp - ts) <= snapStep / 2) ts = w.timestamp;
  return ts;
}

/** The sample that "Paste keyframe" puts a key into: the one selected sample, when t lies on it. */
export function pasteKeyTarget(
  selection: Selection | undefined,
  samples: readonly TimelineSample[],
  t: number,
): TimelineSample | undefined {
  if (selection?.type !== SelectionType.Sample || selection.selection.length !== 1) return undefined;
  const s = samples.find((x) => x.id === selection.selection[0].id);
  if (!s) return undefined;
  const end = absoluteKeyTime({ timestamp: keySpan(s), sample: s });
  return t >= s.origin && t <= end ? s : undefined;
}

/** The painted diamond under point p of the ruler (px from its top left corner), the one drawn last first. */
export function markAt(marks: readonly KeyMark[], p: { x: number; y: number }, centreY: number): KeyMark | undefined {
  for (let i = marks.length - 1; i >= 0; i--) {
    const m = marks[i];
    // A square turned by 45 degrees: within half its diagonal in |dx| + |dy|, and a pixel of slack.
    if (!m.element && Math.abs(p.x - m.x) + Math.abs(p.y - centreY) <= (m.size * Math.SQRT2) / 2 + 1) return m;
  }
  return undefined;
}
