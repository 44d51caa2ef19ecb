// A played record's JSON text, made from kept pieces: each built sample that nothing changes
// (frozen, shared by every record built while it stays the same) is written once, and a record
// after an edit joins the pieces of its unchanged samples with the few new ones. The text is
// JSON.stringify's of the same record, key for key.
import type { Pattern, Sample, Track } from '$lib/model/record';

const pieces = new WeakMap<Sample, string>();

function sampleText(s: Sample): string {
  let text = pieces.get(s);
  if (text === undefined) {
    text = JSON.stringify(s);
    if (Object.isFrozen(s)) pieces.set(s, text);
  }
  return text;
}

/** `{...}` of an object's own keys as JSON.stringify writes them, with `write` for the one key `special`. */
function objectText(o: object, special: string, write: (value: unknown) => string): string {
  const parts: string[] = [];
  for (const [key, value] of Object.entries(o)) {
    if (key === special && Array.isArray(value)) {
      parts.push(`${JSON.stringify(key)}:${write(value)}`);
      continue;
    }
    const text = JSON.stringify(value);
    if (text !== undefined) parts.push(`${JSON.stringify(key)}:${text}`);
  }
  return `{${parts.join(',')}}`;
}

const trackText = (t: Track): string => objectText(t, 'samples', (list) => `[${(list as Sample[]).map(sampleText).join(',')}]`);

/** The record's JSON text, equal to JSON.stringify(pattern). */
export function recordText(pattern: Pattern): string {
  return objectText(pattern, 'tracks', (list) => `[${(list as Track[]).map(trackText).join(',')}]`);
}
