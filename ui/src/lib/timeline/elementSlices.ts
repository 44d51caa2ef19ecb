// The blocks of a lane get their elements a slice at a time: a zoom that brings many blocks to
// a width that can be pressed paints them all on the lane's canvas in its first frame, and
// their elements follow over the next frames, so that no frame makes them all. A press on a
// block still without its element is taken where the block is painted.

/** New elements made per lane and frame. */
export const ELEMENT_SLICE = 4;
/** New key diamonds made on the ruler per frame: about one per block the lanes make. */
export const DIAMOND_SLICE = 80;

export interface Wanted {
  id: string;
  /** A selected block gets its element at once: it is being edited. */
  selected: boolean;
}

/**
 * The blocks of `wanted` that have their element after this frame: those that had one
 * (`had`), the selected, and up to `slice` more in their order; `more` when some still wait.
 */
export function admit(wanted: readonly Wanted[], had: ReadonlySet<string>, slice = ELEMENT_SLICE): { ids: Set<string>; more: boolean } {
  const ids = new Set<string>();
  let added = 0;
  let more = false;
  for (const w of wanted) {
    if (had.has(w.id) || w.selected) ids.add(w.id);
    else if (added < slice) {
      ids.add(w.id);
      added += 1;
    } else more = true;
  }
  return { ids, more };
}
