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

/** The diamonds of the given samples' keys that lie in the view or within one diamond of it. */
export function keyMarks(
  samples: readonly TimelineSample[],
  rows: readonly TrackRow[],
  selection: Selection | undefined,
  view: View,
  rem: number,
): KeyMark[] {
  const chosen = selectedIds(selection);
  const key = selection?.type === SelectionType.Keyframe ? selection.selection : undefined;
  const marks: KeyMark[] = [];
  // Diamonds that would cover one another exactly (on the same half pixel, of one size, none
  // outlined) are kept once, as the later of them, which is drawn on top: an element under
  // another of its size could take no press. Painted ones and elements are kept apart, as
  // the elements lie over the painted diamonds.
  const painted = new Map<string, number>();
  const byId = new Map(rows.map((r) => [r.id, { locked: r.lock === true, color: colorOf(r.color) }]));
  for (const s of samples) {
    const row = byId.get(s.track);
    const locked = row?.locked === true;
    const trackColor = row ? row.color : GREY;
    const ofKeySample = key?.sample === s.id;
    const ofSelected = chosen.has(s.id) && !locked;
    const limit = loops(s) ? Infinity : effectiveStop(s.duration, s.stopCrop) * s.repeatCount;
    let wide: boolean | undefined;
    for (const k of s.keys) {
      if (k.timestamp < 0 || k.timestamp > limit) continue;
      const isSelected = ofKeySample && key?.id === k.id;
      const size = (isSelected ? 0.8 : ofSelected || ofKeySample ? 0.625 : 0.3) * rem;
      const margin = (size * (view.end - view.start)) / view.width;
      const t = absoluteKeyTime({ timestamp: k.timestamp, sample: s });
      if (!(t >= view.start - margin && t <= view.end + margin)) continue;
      wide ??= pressable(blockBox(s, view), rem);
      const x = timeToX(t, view);
      const element = wide || isSelected || ofKeySample || ofSelected;
      const fill = isSelected || ofKeySample || ofSelected ? trackColor : GREY;
      const place = `${element ? 'e' : 'p'}${Math.round(x * 2)}:${size}`;
      const covered = isSelected ? undefined : painted.get(place);
      const mark: KeyMark = {
        // The volumes are the record's own: a press copies the key.
        key: { ...k, sample: s.id },
        x,
        size,
        fill,
        outlined: isSelected,
        element,
      };
      if (covered !== undefined) {
        marks[covered] = mark;
        continue;
      }
      if (!isSelected) painted.set(place, marks.length);
      marks.push(mark);
    }
  }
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
