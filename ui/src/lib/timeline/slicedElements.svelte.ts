// The elements a component makes a slice per frame (the lanes' blocks, the ruler's diamonds):
// the ids that have theirs, grown each animation frame by what `admit` lets in until none
// wait. A change of what is wanted starts again from the ids made so far.
import { untrack } from 'svelte';
import { sameIds, type Wanted } from './elementSlices';

type Admit = (wanted: readonly Wanted[], had: ReadonlySet<string>) => { ids: Set<string>; more: boolean };

/**
 * Follows `wanted` (read in an effect of the calling component, so that its changes restart
 * the slices); `made` holds the ids whose element is made. Call it while the component starts.
 */
export function slicedElements(wanted: () => readonly Wanted[], admit: Admit): { readonly made: ReadonlySet<string> } {
  let made = $state.raw<ReadonlySet<string>>(new Set());
  let frame = 0;
  const step = (list: readonly Wanted[]) => {
    frame = 0;
    const next = admit(list, made);
    if (!sameIds(next.ids, made)) made = next.ids;
    if (next.more) frame = requestAnimationFrame(() => step(wanted()));
  };
  $effect(() => {
    const list = wanted();
    untrack(() => {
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
