// The built-in signals as the back end answered them: the library browser shows them, and a
// pattern that opens takes its samples' names and durations from them, without asking the
// back end once per signal.
import { writable } from 'svelte/store';
import { getCategories } from '$lib/plugins/library';
import { readStore } from '$lib/store/contract';
import type { SampleInfos } from '$lib/model/types';
import type { EffectCategory } from '$lib/model/effects';
import { sortCategories } from './categories';

/** Every category with its effects, sorted by name; empty until an answer arrives. */
export const catalogue = writable<readonly EffectCategory[]>([]);

let asking: Promise<EffectCategory[]> | undefined;

/**
 * Asks the back end for the categories and keeps the answer as the catalogue. A call made
 * while a request is on its way shares it, so the browser and a pattern opening at start
 * ask once; after an answer or a failure the next call asks again.
 */
export function requestCatalogue(): Promise<EffectCategory[]> {
  asking ??= getCategories()
    .then((answer) => {
      const sorted = sortCategories(answer);
      catalogue.set(sorted);
      return sorted;
    })
    .finally(() => {
      asking = undefined;
    });
  return asking;
}

/** The name and duration of each index the catalogue holds; the others are left out. */
export function catalogueInfos(indices: readonly number[], categories = readStore(catalogue)): SampleInfos {
  const wanted = new Set(indices);
  const infos: SampleInfos = new Map();
  for (const category of categories) {
    for (const e of category.effects) {
      if (wanted.has(e.signalIndex)) infos.set(e.signalIndex, { name: e.name, duration: e.duration });
    }
  }
  return infos;
}
