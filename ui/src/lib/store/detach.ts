// Undo data outlives the update that made it, and a draft of the immutable-update helper
// dies with its update: every draft inside a value is replaced by a plain copy of it.
import { current, isDraft, type Draft } from 'immer';

const isPlainObject = (v: unknown): v is Record<string, unknown> =>
  v !== null && typeof v === 'object' && Object.getPrototypeOf(v) === Object.prototype;

export function detach<T>(value: T): T {
  if (isDraft(value)) return current(value as Draft<T>) as T;
  // A frozen value is a finished state (or a part of one) and holds no draft: nothing to walk.
  if (value !== null && typeof value === 'object' && Object.isFrozen(value)) return value;
  if (Array.isArray(value)) {
    let changed = false;
    const out = value.map((v) => {
      const d = detach(v);
      changed ||= d !== v;
      return d;
    });
    return (changed ? out : value) as T;
  }
  if (isPlainObject(value)) {
    let changed = false;
    const out: Record<string, unknown> = {};
    for (const [k, v] of Object.entries(value)) {
      out[k] = detach(v);
      changed ||= out[k] !== v;
    }
    return (changed ? out : value) as T;
  }
  return value;
}
