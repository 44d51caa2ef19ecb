// The editor's two standing warnings about the document, shown while their condition holds.
import type { Overlap } from '$lib/derived/figures';
import type { TimelineSample } from '$lib/model/types';

export const OVERLAP_WARNING = 'Limit of overlapping samples exceeded';
export const KEYS_WARNING = 'There is more than 20 keys on ';

export const OVERLAP_LIMIT = 5;
export const KEY_LIMIT = 20;

export function overlapWarning(overlap: Overlap): string | undefined {
  return overlap.value > OVERLAP_LIMIT ? OVERLAP_WARNING : undefined;
}

/** Keys and envelope points counted plainly, on the sample that `keyCount` found busiest. */
export function keysWarning(busiest: TimelineSample | undefined): string | undefined {
  if (!busiest || busiest.keys.length + busiest.waypoints.length <= KEY_LIMIT) return undefined;
  return KEYS_WARNING + busiest.name;
}
