// What a drag on the lanes is doing; the lanes' pointer follows it.
import { writable } from 'svelte/store';

export enum EditMode {
  Default = 'Default',
  Move = 'Move',
  Duplicate = 'Duplicate',
  Elongate = 'Elongate',
  Crop = 'Crop',
}

export const editMode = writable(EditMode.Default);

/** The CSS cursor of the lanes; in Crop mode the handle draws its own bracket instead. */
export function laneCursor(mode: EditMode): string {
  switch (mode) {
    case EditMode.Move:
      return 'move';
    case EditMode.Elongate:
      return 'ew-resize';
    case EditMode.Duplicate:
      return 'col-resize';
    case EditMode.Crop:
      return 'none';
    default:
      return 'default';
  }
}
