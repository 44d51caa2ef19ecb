// The blocks of the lanes get their elements a slice at a time: a zoom that brings many blocks
// to a width that can be pressed paints them all on the lanes' canvases in its first frame, and
// their elements follow over the next frames, so that no frame makes them all. A press on a
// block still without its element is taken where the block is painted.

/** New block elements made per frame, over all the lanes together. */
export const BLOCK_SLICE = 8;
/**
 * Frames (about 400 ms) that the blocks in reach must stay the same before new block elements
 * are made: the notches of a designer's roll of the wheel come closer together than that (about
 * 150 ms apart), so that no notch waits behind a frame that makes elements for the last.
 */
export const BLOCK_REST_FRAMES = 24;
/** New key diamonds made on the ruler per frame. */
export const DIAMOND_SLICE = 40;

export interface Wanted {
  id: string;
  /** A selected block gets its element at once: it is being edited. */
  selected: boolean;
}

/**
 * The blocks of `wanted` that have their element after this frame: those that had one
 * (`had`), the selected, and up to `slice` more in their order; `more` when some still wait,
 * `added` how many of the slice were taken.
 */
export function admit(
  wanted: readonly Wanted[],
  had: ReadonlySet<string>,
  slice: number,
): { ids: Set<string>; more: boolean; added: number } {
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
  return { ids, more, added };
}

/**
 * A number of new elements shared by several makers per frame: what one takes, the others
 * of the same frame cannot. It is whole again in the next animation frame, before the
 * callbacks queued after the first take of this one run.
 */
export class FrameBudget {
  private left: number;
  private renewing = false;

  constructor(readonly size: number) {
    this.left = size;
  }

  /** Admits from `wanted` as `admit` does, within what is left of this frame's budget. */
  admit(wanted: readonly Wanted[], had: ReadonlySet<string>) {
    if (!this.renewing) {
      this.renewing = true;
      requestAnimationFrame(() => {
        this.left = this.size;
        this.renewing = false;
      });
    }
    const next = admit(wanted, had, this.left);
    this.left -= next.added;
    return next;
  }
}

/** The name under which a timeline gives its lanes the budget their blocks share. */
export const BLOCK_BUDGET = 'timeline-block-budget';

/** Whether two sets of ids hold the same ids: a slice that changed nothing need not be given. */
export function sameIds(a: ReadonlySet<string>, b: ReadonlySet<string>): boolean {
  if (a.size !== b.size) return false;
  for (const id of a) if (!b.has(id)) return false;
  return true;
}
