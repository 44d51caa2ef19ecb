// Immutable states compared by value: a state worked out again (an undo's reverse step) given
// back as the very objects it equals, so that whatever keeps things by identity (a record
// built for playing, a derived value) finds them again.

const isObject = (v: unknown): v is Record<string, unknown> => v !== null && typeof v === 'object';

/**
 * `next`, with each part of it that equals the part at the same place in `kept` replaced by
 * kept's own object; `kept` itself when the two are equal throughout. Plain objects and lists
 * are compared by their own keys, anything else by identity.
 */
export function sameWhereEqual<T>(next: T, kept: unknown): T {
  if (Object.is(next, kept)) return next;
  if (!isObject(next) || !isObject(kept)) return next;
  const proto = Object.getPrototypeOf(next);
  if (proto !== Object.getPrototypeOf(kept) || (proto !== Object.prototype && proto !== Array.prototype)) return next;
  const keys = Object.keys(next);
  const keptKeys = Object.keys(kept);
  let equal = keys.length === keptKeys.length;
  let replaced: Record<string, unknown> | undefined;
  for (const key of keys) {
    const part = next[key as keyof T] as unknown;
    const has = Object.hasOwn(kept, key);
    const same = has ? sameWhereEqual(part, kept[key]) : part;
    if (!has || same !== kept[key]) equal = false;
    if (same !== part) (replaced ??= {})[key] = same;
  }
  if (equal) return kept as T;
  if (!replaced) return next;
  const copy = (Array.isArray(next) ? [...next] : { ...next }) as Record<string, unknown>;
  Object.assign(copy, replaced);
  return (Object.isFrozen(next) ? Object.freeze(copy) : copy) as T;
}
