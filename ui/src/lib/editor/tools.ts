// The tools bar's arithmetic: the typed intensity, the even brush size, and fill, clear and
// random over the actuators of the selected views.
import { SelectionType } from '$lib/model/enums';
import { colorOf } from '$lib/model/palette';
import type { ActuatorVolume, Selection, TimelineSample, TrackRow } from '$lib/model/types';
import { actionCreator } from '$lib/store/tracker';

export const DEFAULT_SLIDER_COLOR = '#08B4E1';
export const BRUSH_MIN = 32;
export const BRUSH_MAX = 128;

/** A typed intensity: a whole number 0..100 (0 for a text that is no number). */
export function typedIntensity(text: string | number): number {
  const n = Number(text);
  return Number.isFinite(n) ? Math.round(Math.min(100, Math.max(0, n))) : 0;
}

export const sliderIntensity = (value: number): number => Math.min(100, Math.max(0, value));

export const evenBrushSize = (value: number): number => (value % 2 === 0 ? value : value + 1);

export type KeyTool = 'fill' | 'clear' | 'random';

/** The new volumes of a key tool: only the actuators acted on change; random draws per actuator. */
export function toolVolumes(
  volumes: readonly ActuatorVolume[],
  actedOn: readonly number[],
  tool: KeyTool,
  intensity: number,
  random: () => number = Math.random,
): ActuatorVolume[] {
  return volumes.map((v) => {
    if (!actedOn.includes(v.index)) return { ...v };
    const volume = tool === 'fill' ? intensity : tool === 'clear' ? 0 : Math.round(random() * 100);
    return { index: v.index, volume };
  });
}

/** The selected key as the samples hold it now, with its sample's id. */
export function currentKey(selection: Selection | undefined, samples: readonly TimelineSample[]) {
  if (selection?.type !== SelectionType.Keyframe) return undefined;
  const { sample, id } = selection.selection;
  const key = samples.find((s) => s.id === sample)?.keys.find((k) => k.id === id);
  return key ? { ...key, sample } : undefined;
}

/** The sliders' colour: that of the selected key's track, else the default cyan. */
export function sliderColor(selection: Selection | undefined, samples: readonly TimelineSample[], rows: readonly TrackRow[]): string {
  if (selection?.type !== SelectionType.Keyframe) return DEFAULT_SLIDER_COLOR;
  const track = samples.find((s) => s.id === selection.selection.sample)?.track;
  const row = rows.find((r) => r.id === track);
  return row ? colorOf(row.color) : DEFAULT_SLIDER_COLOR;
}

export const setVolume = actionCreator('volume/setVolume');
export const updateKey = actionCreator('samples/updateKey');
