// The stores derived from the document, and the working copies that drags edit live.
import { derived, writable, type Readable, type Writable } from 'svelte/store';
import { workingSample } from '$lib/model/copy';
import { loops } from '$lib/model/sampleTime';
import { SelectionType } from '$lib/model/enums';
import type { SelectedKey, Selection, TimelineSample, TrackRow } from '$lib/model/types';
import { audibleSamples, countOverlap, keyCount, patternEndOf, type Overlap } from './figures';

/**
 * A writable copy that is rebuilt from its source after every change of the source. Items of
 * the source are immutable, so an item that is still the same object keeps its copy, unless
 * the copies were written since the last rebuild (a drag edits them in place): then all are
 * copied afresh, so no trace of an abandoned edit stays. A change of the source invalidates the
 * copy's subscribers at once, as it does the source's own: a store derived from the copy and
 * from another store that changes in the same step (rows and samples of an open) waits for
 * both, and is computed once.
 */
function workingCopy<T extends object>(source: Readable<T[]>, copy: (item: T) => T): Writable<T[]> {
  const working = writable<T[]>([]);
  const invalidators: { invalidate: () => void }[] = [];
  let copies = new WeakMap<T, T>();
  let written = false;
  source.subscribe(
    (items) => {
      const kept = written ? undefined : copies;
      copies = new WeakMap();
      written = false;
      const list = items.map((item) => {
        const c = (!copies.has(item) && kept?.get(item)) || copy(item);
        copies.set(item, c);
        return c;
      });
      working.set(list);
    },
    () => invalidators.forEach((i) => i.invalidate()),
  );
  return {
    subscribe(run, invalidate) {
      const entry = { invalidate: invalidate ?? (() => {}) };
      invalidators.push(entry);
      const stop = working.subscribe(run, invalidate);
      return () => {
        const at = invalidators.indexOf(entry);
        if (at >= 0) invalidators.splice(at, 1);
        stop();
      };
    },
    set(value) {
      written = true;
      working.set(value);
    },
    update(updater) {
      written = true;
      working.update(updater);
    },
  };
}

function selectedKeyOf(selection: Selection | undefined, samples: readonly TimelineSample[]): SelectedKey | undefined {
  if (selection?.type !== SelectionType.Keyframe) return undefined;
  const s = samples.find((x) => x.id === selection.selection.sample);
  const key = s?.keys.find((k) => k.id === selection.selection.id);
  return s && key ? { ...key, sample: s.id } : undefined;
}

function busiestOf(samples: readonly TimelineSample[]): TimelineSample | undefined {
  let best: TimelineSample | undefined;
  let most = -1;
  for (const s of samples) {
    const count = keyCount(s);
    if (count >= most) [best, most] = [s, count];
  }
  return best;
}

export function createDerivedStores(
  tracks: Readable<TrackRow[]>,
  samples: Readable<TimelineSample[]>,
  currentSelection: Readable<Selection | undefined>,
) {
  return {
    workingSamples: workingCopy(samples, workingSample),
    workingTracks: workingCopy(tracks, (r) => ({ ...r })),
    selectedKey: derived([currentSelection, samples], ([sel, list]) => selectedKeyOf(sel, list)),
    busiestSample: derived(samples, busiestOf),
    patternEnd: derived(samples, patternEndOf),
  };
}

/** How many audible working samples sound at once in the view. */
export function createOverlap(
  workingSamples: Readable<TimelineSample[]>,
  tracks: Readable<TrackRow[]>,
  viewEnd: Readable<number>,
): Readable<Overlap> {
  const audible = derived([workingSamples, tracks], ([list, rows]) => audibleSamples(list, rows));
  // The view's end counts only for loops: without one, panning and zooming leave the figure be.
  const anyLoop = derived(audible, (list) => list.some(loops));
  const loopEnd = derived([anyLoop, viewEnd], ([some, end]) => (some ? end : 0));
  return derived([audible, loopEnd], ([list, end]) => countOverlap(list, end));
}
