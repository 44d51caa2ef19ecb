// The elements a component makes a slice per frame (the lanes' blocks, the ruler's diamonds):
// the ids that have theirs, grown each animation frame by what `admit` lets in until none
// wait. A change of what is wanted starts again from the ids made so far.
import { untrack } from 'svelte';
import { sameIds, type Wanted } from './elementSlices';

type Admit = (wanted: readonly Wanted[], had: ReadonlySet<string>) => { ids: Set<string>; more: boolean };

/**
 * Follows `wanted` (read in an effect of the calling component, so that its changes restart
 * the slices); `made` holds the ids whose element is made. Call it while the component starts.
 * With `rest`, a move of the view (`rest.view`, compared by identity) that changes which ids
 * are wanted, once any were, makes no new element (but the selected's) before the
 * `rest.frames`th frame after it: a zoom or a pan in several steps then makes and drops no
 * element for the places it only passes through. Elements no longer wanted go at once.
 */
export function slicedElements(
  wanted: () => readonly Wanted[],
  admit: Admit,
  rest?: { frames: number; view: () => unknown },
): { readonly made: ReadonlySet<string> } {
  let made = $state.raw<ReadonlySet<string>>(new Set());
  let frame = 0;
  let ids: ReadonlySet<string> = new Set();
  let view: unknown;
  // The first elements wanted come at once: there is no move to wait for.
  let seen = false;
  let quiet = 0;
  const step = (list: readonly Wanted[]) => {
    frame = 0;
    let next: { ids: Set<string>; more: boolean };
    if (quiet > 0) {
      quiet -= 1;
      next = { ids: new Set(list.filter((w) => w.selected || made.has(w.id)).map((w) => w.id)), more: true };
    } else next = admit(list, made);
    if (!sameIds(next.ids, made)) made = next.ids;
    if (next.more) frame = requestAnimationFrame(() => step(wanted()));
  };
  $effect(() => {
    const list = wanted();
    const where = rest?.view();
    untrack(() => {
      const now = new Set(list.map((w) => w.id));
      if (rest && seen && where !== view && !sameIds(now, ids)) quiet = rest.frames;
      [ids, view, seen] = [now, where, seen || now.size > 0];
      cancelAnimationFrame(frame);
      step(list);
    });
  });
  $effect(() => () => cancelAnimationFrame(frame));
  return {
    get made() {
      return made;
    },
  };
}
