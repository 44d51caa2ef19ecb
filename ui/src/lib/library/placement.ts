// Where a double-clicked library effect goes: the selected track when it is not locked,
// else the unlocked track with the lowest id.
import { SelectionType } from '$lib/model/enums';
import type { Selection, TrackRow } from '$lib/model/types';

export function doubleClickTrack(selection: Selection | undefined, rows: readonly TrackRow[]): TrackRow | undefined {
  if (selection?.type === SelectionType.Track) {
    const row = rows.find((r) => r.id === selection.selection.id);
    if (row && !row.lock) return row;
  }
  return rows.filter((r) => !r.lock).sort((a, b) => a.id - b.id)[0];
}
