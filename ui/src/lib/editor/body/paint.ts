// The brush of the body panel: clicks and strokes over the dots, the wheel and the cursor.
import { BrushMode } from '$lib/model/enums';
import type { ActuatorVolume } from '$lib/model/types';

/** A click on dot `index`: clears a set actuator (always, when erasing), sets a clear one to the intensity. */
export function clickedVolumes(volumes: readonly ActuatorVolume[], index: number, mode: BrushMode, intensity: number): ActuatorVolume[] {
  return volumes.map((v) => {
    if (v.index !== index) return { ...v };
    const clear = mode === BrushMode.Substract || v.volume !== 0;
    return { index: v.index, volume: clear ? 0 : intensity };
  });
}

/** What a stroke over a dot writes into it. */
export function paintedVolume(mode: BrushMode, intensity: number): number {
  return mode === BrushMode.Substract ? 0 : intensity;
}

/** Whether the painted copy differs from the key's volumes, position by position. */
export function paintChanged(paint: readonly ActuatorVolume[], volumes: readonly ActuatorVolume[]): boolean {
  if (paint.length !== volumes.length) return true;
  return paint.some((p, i) => p.index !== volumes[i].index || p.volume !== volumes[i].volume);
}

/** The intensity after one wheel step; nothing while erasing or for a wheel that does not move vertically. */
export function wheelIntensity(volume: number, deltaY: number, mode: BrushMode): number | undefined {
  if (mode === BrushMode.Substract) return undefined;
  if (deltaY < 0) return Math.min(100, volume + 10);
  if (deltaY > 0) return Math.max(0, volume - 10);
  return undefined;
}

export interface PanelBox {
  left: number;
  top: number;
  width: number;
}

/** The brush cursor's top-left corner in the panel: kept inside horizontally, free vertically. */
export function brushCursorAt(pointer: { x: number; y: number }, panel: PanelBox, size: number): { x: number; y: number } {
  const x = Math.min(Math.max(pointer.x - panel.left - size / 2, 0), panel.width - size);
  return { x, y: pointer.y - panel.top - size / 2 };
}
