// What each actuator dot shows: the intensity its actuator has at a time, from the sample
// that sounds then on the track in view, and the colour of that track.
import { SelectionType } from '$lib/model/enums';
import { hexToRgb, type Rgb } from '$lib/model/color';
import { colorOf } from '$lib/model/palette';
import { absoluteKeyTime } from '$lib/model/sampleTime';
import type { SampleKey, SelectedKey, Selection, TimelineSample, TrackRow } from '$lib/model/types';
import { soundingIndex, sounds, type SoundingIndex } from './sounding';

export interface BodyScene {
  selection: Selection | undefined;
  /** The working samples. */
  samples: readonly TimelineSample[];
  rows: readonly TrackRow[];
  /** The selected key's current record, when a key is selected. */
  key?: SelectedKey;
  /**
   * The samples by track and time, made once per list by `soundingIndex` and shared by every
   * dot; made here when not given.
   */
  index?: SoundingIndex;
}

export const GREY: Rgb = { r: 114, g: 114, b: 114 };

const lowestTrack = (list: readonly TimelineSample[]): number | undefined =>
  list.length ? Math.min(...list.map((s) => s.track)) : undefined;
const trackOfSample = ({ samples, index }: BodyScene, id: string): number | undefined =>
  index ? index.trackOf(id) : samples.find((s) => s.id === id)?.track;

/** The track whose samples the dots show at time t. */
function shownTrack({ selection, rows }: BodyScene, index: SoundingIndex, t: number): number | undefined {
  switch (selection?.type) {
    case SelectionType.Keyframe:
      return index.trackOf(selection.selection.sample);
    case SelectionType.Track:
      return selection.selection.id;
    case SelectionType.Waypoint:
      if (selection.selection.length) return index.trackOf(selection.selection[0].sample);
      break;
    case SelectionType.Sample:
      if (selection.selection.length) return lowestTrack(selection.selection.filter((s) => sounds(s, t))) ?? lowestTrack(selection.selection);
      break;
  }
  return rows.length ? Math.min(...rows.map((r) => r.id)) : undefined;
}

const volumeOf = (key: Pick<SampleKey, 'volumes'>, i: number): number =>
  (key.volumes.find((v) => v.index === i) ?? key.volumes[i])?.volume ?? 0;

/**
 * The intensity of every actuator at timeline time t, as `valueOf(i)`: the sample in view and
 * the keys around t are found once here, for all the dots of a position. A key exactly at t
 * counts neither before nor after.
 */
export function actuatorValues(t: number, scene: BodyScene): (i: number) => number {
  const index = scene.index ?? soundingIndex(scene.samples);
  const j = index.soundingAt(shownTrack(scene, index, t), t);
  if (!j) return () => 0;
  const { selection } = scene;
  if (selection?.type === SelectionType.Keyframe && selection.selection.sample === j.id) {
    const shown = scene.key ?? selection.selection;
    return (i) => volumeOf(shown, i);
  }
  const at = (k: SampleKey) => absoluteKeyTime({ timestamp: k.timestamp, sample: j });
  const keys = index.keysOf(j);
  const next = keys.find((k) => at(k) > t);
  const prev = keys.filter((k) => at(k) < t).pop();
  if (prev && next) {
    const sampleTime = (t - j.origin) * j.speed;
    return (i) => {
      const p = volumeOf(prev, i);
      return p + ((volumeOf(next, i) - p) / (next.timestamp - prev.timestamp)) * (sampleTime - prev.timestamp);
    };
  }
  const only = prev ?? next;
  return only ? (i) => volumeOf(only, i) : () => 0;
}

/** The intensity of actuator i at timeline time t (`actuatorValues` for one dot). */
export const actuatorValueAt = (i: number, t: number, scene: BodyScene): number => actuatorValues(t, scene)(i);

/** The row whose colour the dots take: that of the selection, else the first row. */
function colorRow(scene: BodyScene): TrackRow | undefined {
  const { selection, rows } = scene;
  const byId = (id: number | undefined) => rows.find((r) => r.id === id);
  switch (selection?.type) {
    case SelectionType.Keyframe:
      return byId(trackOfSample(scene, selection.selection.sample));
    case SelectionType.Sample:
      if (selection.selection.length) return byId(lowestTrack(selection.selection));
      break;
    case SelectionType.Waypoint:
      if (selection.selection.length) return byId(trackOfSample(scene, selection.selection[0].sample));
      break;
    case SelectionType.Track:
      return byId(selection.selection.id);
  }
  return rows[0];
}

/** The colour of the dots whose value is not 0: the same for every dot of the scene. */
export function dotColor(scene: BodyScene): Rgb {
  const row = colorRow(scene);
  return row ? hexToRgb(colorOf(row.color)) : GREY;
}

export function actuatorColor(value: number, scene: BodyScene): Rgb {
  return value === 0 ? GREY : dotColor(scene);
}

/** The dot's background in the scene's `dotColor`: grey and opaque for 0, else as opaque as the rounded value in percent. */
export function backgroundOf(value: number, color: Rgb): string {
  const { r, g, b } = value === 0 ? GREY : color;
  const alpha = value === 0 ? 1 : Math.round(value) / 100;
  return `rgba(${r}, ${g}, ${b}, ${alpha})`;
}

export const dotBackground = (value: number, scene: BodyScene): string => backgroundOf(value, actuatorColor(value, scene));

/** Whether the row of the key's sample is locked against edits from the body view. */
export function keyLocked(key: SelectedKey | undefined, samples: readonly TimelineSample[], rows: readonly TrackRow[]): boolean {
  const track = key && samples.find((s) => s.id === key.sample)?.track;
  return rows.find((r) => r.id === track)?.lock === true;
}
