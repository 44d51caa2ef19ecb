// The built-in signals as the library browser received them at start: the names and durations
// a loaded pattern's samples take, without asking the back end once per signal.
import { writable } from 'svelte/store';
import { readStore } from '$lib/store/contract';
import type { SampleInfos } from '$lib/model/types';
import type { EffectCategory } from './categories';

/** Every category with its effects; empty until the library's answer arrives. */
export const catalogue = writable<readonly EffectCategory[]>([]);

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
