// The library's categories as the browser lists them: sorted, filtered by the search text,
// each with its border colour.
import type { EffectCategory } from '$lib/model/effects';

const byName = (a: { name: string }, b: { name: string }) => a.name.localeCompare(b.name);

/** Categories by name, each with its effects by name, in the page's locale order. */
export function sortCategories(categories: readonly EffectCategory[]): EffectCategory[] {
  return categories.map((c) => ({ name: c.name, effects: [...c.effects].sort(byName) })).sort(byName);
}

/**
 * The categories shown for a search text: all of them for an empty text; otherwise first the
 * categories whose name holds the text, whole, then every other one cut to the effects whose
 * name holds it (left out when none does). Case does not matter.
 */
export function shownCategories(categories: readonly EffectCategory[], search: string): EffectCategory[] {
  if (search === '') return [...categories];
  const s = search.toLowerCase();
  const holds = (name: string) => name.toLowerCase().includes(s);
  const whole = categories.filter((c) => holds(c.name)).sort(byName);
  const cut = categories
    .filter((c) => !holds(c.name))
    .map((c) => ({ name: c.name, effects: c.effects.filter((e) => holds(e.name)) }))
    .filter((c) => c.effects.length > 0);
  return [...whole, ...cut];
}

export const BORDER_COLORS = [
  'border-[#08b4e1]',
  'border-[#785ef0]',
  'border-[#ffb000]',
  'border-[#fe6100]',
  'border-[#e92561]',
] as const;

/** The border colour of the block at position p of the shown list. */
export const borderColor = (p: number): string => BORDER_COLORS[p % BORDER_COLORS.length];
