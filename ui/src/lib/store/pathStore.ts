// A store of immutable state: it changes only by whole replacement (never to the same value),
// updates are written as edits of a draft copy, and sub-stores select a path inside it.
import { produce, type Draft } from 'immer';
import type { Invalidator, Readable, Subscriber, Unsubscriber } from './contract';
import { deliver } from './queue';
import { ChangeKind } from './change';
import type { Key, Path, Selector } from './paths';
import { subStore, type SubStore } from './subStore';

export { ChangeKind };

export type RootSubscriber<T> = (value: T, old: T | undefined, kind: ChangeKind) => void;
export type StartHook<T> = (set: (value: T) => void) => Unsubscriber | void;
export interface HistoryStep {
  undo(): void;
  redo(): void;
}

/** An updater edits the draft and returns it, or returns a new state; returning nothing empties the state. */
export type Updater<T> = (draft: Draft<T>) => T | Draft<T> | undefined | void;

export interface PathStore<T> extends Readable<T> {
  set(value: T): void;
  /** `settle`, when given, maps the next state before it is stored. */
  update(updater: Updater<T>, settle?: (next: T) => T): void;
  select(selection: Key | Path | Selector, relative?: number): SubStore<unknown>;
  readonly path: Path;
  /** Every root call (value, old value, kind), for sub-stores. */
  watch(run: RootSubscriber<T>, invalidate?: Invalidator): Unsubscriber;
}

interface Subscription<T> {
  run: RootSubscriber<T>;
  invalidate: Invalidator;
  active: boolean;
}

const noop = () => {};

export function pathStore<T>(
  initial: T,
  start: StartHook<T> = noop,
  historyListener?: (step: HistoryStep) => void,
): PathStore<T> {
  let state = initial;
  let stop: Unsubscriber | undefined;
  const subscriptions: Subscription<T>[] = [];

  function change(next: T, record: boolean): void {
    if (next === state) return;
    const old = state;
    state = next;
    if (record && historyListener) {
      historyListener({ undo: () => change(old, false), redo: () => change(next, false) });
    }
    if (subscriptions.length === 0) return;
    const calls = subscriptions.map((s) => {
      s.invalidate();
      return () => {
        if (s.active) s.run(next, old, ChangeKind.Changed);
      };
    });
    deliver(calls);
  }

  function watch(run: RootSubscriber<T>, invalidate: Invalidator = noop): Unsubscriber {
    const s: Subscription<T> = { run, invalidate, active: true };
    subscriptions.push(s);
    if (subscriptions.length === 1) stop = start((v) => change(v, false)) || noop;
    run(state, undefined, ChangeKind.Initial);
    return () => {
      const at = subscriptions.indexOf(s);
      if (at < 0) return;
      s.active = false;
      subscriptions.splice(at, 1);
      if (subscriptions.length === 0 && stop) {
        stop();
        stop = undefined;
      }
    };
  }

  function update(updater: Updater<T>, settle?: (next: T) => T): void {
    let emptied = false;
    const next = produce(state, (draft: Draft<T>) => {
      const result = updater(draft);
      if (result === undefined) {
        // immer would read "nothing returned" as "keep the draft"; here it empties the state.
        emptied = true;
        return undefined;
      }
      return result as Draft<T>;
    }) as T;
    const result = emptied ? (undefined as T) : next;
    change(settle ? settle(result) : result, true);
  }

  const store: PathStore<T> = {
    path: [],
    set: (value) => change(value, true),
    update,
    watch,
    subscribe: (run: Subscriber<T>, invalidate?: Invalidator) => watch((v) => run(v), invalidate),
    select(selection, relative) {
      if (Array.isArray(selection) && relative !== undefined && relative !== 0) {
        throw new Error('invalid relative path');
      }
      return subStore(store as PathStore<unknown>, selection);
    },
  };
  return store;
}
