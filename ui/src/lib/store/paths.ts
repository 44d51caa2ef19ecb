// Paths into a path store's state: keys, recorded selectors, reading and locating.

export type Key = string | number | symbol;
export type Path = Key[];
export type Selector = (value: any) => unknown; // eslint-disable-line @typescript-eslint/no-explicit-any

const PATH = Symbol('path');

/** A text key that reads as a decimal integer without leading zeros is kept as a number. */
export function normalizeKey(key: Key): Key {
  return typeof key === 'string' && /^(0|[1-9][0-9]*)$/.test(key) ? Number(key) : key;
}

function recorder(path: Path): unknown {
  return new Proxy(
    {},
    {
      get(_, key) {
        if (key === PATH) return path;
        return recorder([...path, normalizeKey(key)]);
      },
    },
  );
}

/** The keys a selector reads, in order, from a recording proxy. */
export function recordPath(selector: Selector): Path {
  const result = selector(recorder([])) as { [PATH]?: Path } | null | undefined;
  return (result !== null && typeof result === 'object' && result[PATH]) || [];
}

const isObject = (v: unknown): v is Record<Key, unknown> => v !== null && typeof v === 'object';

/** Reads along the path through own properties; a missing key gives undefined from there on. */
export function readPath(value: unknown, path: Path): unknown {
  let v = value;
  for (const key of path) {
    if (!isObject(v) || !Object.hasOwn(v, key)) return undefined;
    v = v[key];
  }
  return v;
}

/** Runs a read, counting a type error (reading through nothing) as nothing. */
export function safeRead(read: (state: unknown) => unknown, state: unknown): unknown {
  try {
    return read(state);
  } catch (error) {
    if (error instanceof TypeError) return undefined;
    throw error;
  }
}

export type Location = { whole: true } | { whole: false; parent: Record<Key, unknown>; property: Key };

/** The parent object and property of the location at path, in a draft; undefined when there is none. */
export function locate(draft: unknown, path: Path): Location | undefined {
  if (path.length === 0) return { whole: true };
  const parent = readPath(draft, path.slice(0, -1));
  if (!isObject(parent)) return undefined;
  const last = path[path.length - 1];
  // A numeric key indexes a list as a number, an object as its text.
  const property = Array.isArray(parent) || typeof last !== 'number' ? last : String(last);
  return { whole: false, parent, property };
}
