// A view of one location inside a path store's state, readable and writable.
import type { Invalidator, Readable, Subscriber, Unsubscriber } from './contract';
import { locate, normalizeKey, readPath, recordPath, safeRead, type Key, type Path, type Selector } from './paths';
import { ChangeKind } from './change';
import type { PathStore } from './pathStore';

export interface SubStore<V> extends Readable<V> {
  set(value: V): void;
  update(fn: (value: V) => V): void;
  delete(): void;
  select(selection: Key | Path | Selector, levelsUp?: number): SubStore<unknown>;
  readonly path: Path;
}

type Read = (state: unknown) => unknown;

function make<V>(root: PathStore<unknown>, path: Path, read: Read): SubStore<V> {
  const write = (failure: string, value: (current: unknown) => unknown) =>
    root.update((draft) => {
      const at = locate(draft, path);
      if (!at) throw new Error(failure);
      if (at.whole) return value(draft) as never;
      at.parent[at.property] = value(at.parent[at.property]);
      return draft;
    });

  return {
    path,
    subscribe(run: Subscriber<V>, invalidate?: Invalidator): Unsubscriber {
      return root.watch((next, old, kind) => {
        const value = safeRead(read, next);
        if (kind === ChangeKind.Initial || !Object.is(value, safeRead(read, old))) run(value as V);
      }, invalidate);
    },
    set: (value) => write('cannot set value, invalid path', () => value),
    update: (fn) => write('cannot update value, invalid path', (current) => fn(current as V)),
    delete() {
      root.update((draft) => {
        const at = locate(draft, path);
        if (!at) throw new Error('cannot delete value, invalid path');
        if (!at.whole) delete at.parent[at.property];
        return draft;
      });
    },
    select(selection, levelsUp) {
      if (typeof selection === 'function') {
        return make(root, [...path, ...recordPath(selection)], (s) => selection(read(s)));
      }
      if (!Array.isArray(selection)) return byPath(root, [...path, normalizeKey(selection)]);
      if (levelsUp === undefined || levelsUp === path.length) return byPath(root, selection.map(normalizeKey));
      if (levelsUp < 0 || levelsUp > path.length) throw new Error('invalid relative path');
      return byPath(root, [...path.slice(0, path.length - levelsUp), ...selection.map(normalizeKey)]);
    },
  };
}

function byPath(root: PathStore<unknown>, path: Path): SubStore<unknown> {
  return make(root, path, (s) => readPath(s, path));
}

/** The sub-store of a root for a key, a list of keys or a selector. */
export function subStore(root: PathStore<unknown>, selection: Key | Path | Selector): SubStore<unknown> {
  if (typeof selection === 'function') return make(root, recordPath(selection), selection);
  if (Array.isArray(selection)) return byPath(root, selection.map(normalizeKey));
  return byPath(root, [normalizeKey(selection)]);
}
