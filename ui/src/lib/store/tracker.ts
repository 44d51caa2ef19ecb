// The command tracker: runs every named command of the tracked stores and keeps a bounded
// undo history of what it ran, with the arguments of each command's reverse step.
import type { Draft } from 'immer';
import type { Readable } from './contract';
import { detach } from './detach';
import { pathStore, type PathStore } from './pathStore';
import { holding } from './queue';

/* eslint-disable @typescript-eslint/no-explicit-any */
export interface CommandDefinition<S = any> {
  /** The next state (the edited draft, or a new value) and the arguments of the reverse step. */
  forward(state: Draft<S>, ...args: any[]): { state: S | Draft<S>; args: unknown[] };
  /** The earlier state from a state and the reverse arguments. */
  reverse(state: Draft<S>, ...args: any[]): S | Draft<S>;
}
/* eslint-enable @typescript-eslint/no-explicit-any */

export interface TrackerAction {
  command: string;
  args: unknown[];
}

export interface HistoryEntry {
  command: string;
  forwardArgs: unknown[];
  /** The reverse list; for an extra command one list per taking-part store. */
  reverseArgs: unknown[];
}

export interface StoreCommand extends CommandDefinition {
  id: string;
  store: PathStore<unknown>;
}

export interface Tracker {
  dispatch(action: TrackerAction): void;
  undo(): void;
  redo(): void;
  register(command: StoreCommand): void;
  extraReducerCommand(command: StoreCommand): void;
  registerStore(name: string, store: PathStore<unknown>): void;
  readonly stores: ReadonlyMap<string, PathStore<unknown>>;
  readonly pointer: Readable<number>;
  readonly undoStack: Readable<readonly HistoryEntry[]>;
  readonly canUndo: Readable<boolean>;
  readonly canRedo: Readable<boolean>;
  readonly limit: number;
}

/** The program's tracker keeps 75 entries before the pointer: at most 77 in all. */
export const HISTORY_LIMIT = 75;

type Part = Omit<StoreCommand, 'id'>;

function runForward(part: Part, args: unknown[]): unknown[] {
  let reverseArgs: unknown[] = [];
  part.store.update((draft) => {
    const result = part.forward(draft, ...args);
    reverseArgs = detach(result.args);
    return result.state as never;
  });
  return reverseArgs;
}

function runReverse(part: Part, args: unknown[]): void {
  part.store.update((draft) => part.reverse(draft, ...args) as never);
}

export function createTracker(limit: number = HISTORY_LIMIT): Tracker {
  const commandTable = new Map<string, Part>();
  const extraCommandTable = new Map<string, Part[]>();
  const stores = new Map<string, PathStore<unknown>>();
  let history: HistoryEntry[] = [];
  let at = -1;
  const pointer = pathStore(at);
  const undoStack = pathStore<readonly HistoryEntry[]>(history);
  const canUndo = pathStore(false);
  const canRedo = pathStore(false);

  function publish(): void {
    undoStack.set(history);
    pointer.set(at);
    canUndo.set(at >= 0);
    canRedo.set(at < history.length - 1);
  }

  function forwardAll(command: string, args: unknown[]): unknown[] {
    const regular = commandTable.get(command);
    if (regular) return runForward(regular, args);
    const parts = extraCommandTable.get(command);
    if (parts) return parts.map((part) => runForward(part, args));
    return [];
  }

  // Each step runs with the stores' delivery held: every store a command changes, and the
  // history's own, are heard of together once the step is done.
  function dispatch(action: TrackerAction): void {
    holding(() => run(action));
  }

  function run({ command, args }: TrackerAction): void {
    const reverseArgs = forwardAll(command, args);
    history = [...history.slice(Math.max(0, at - limit), at + 1), { command, forwardArgs: args, reverseArgs }];
    at = history.length - 1;
    publish();
  }

  function undo(): void {
    holding(stepBack);
  }

  function stepBack(): void {
    if (at < 0) return;
    const entry = history[at];
    const regular = commandTable.get(entry.command);
    if (regular) runReverse(regular, entry.reverseArgs);
    else (extraCommandTable.get(entry.command) ?? []).forEach((part, i) => runReverse(part, entry.reverseArgs[i] as unknown[]));
    at -= 1;
    publish();
  }

  function redo(): void {
    holding(stepForward);
  }

  function stepForward(): void {
    if (at > history.length - 2) return;
    const entry = history[at + 1];
    const reverseArgs = forwardAll(entry.command, entry.forwardArgs);
    history = history.map((e, i) => (i === at + 1 ? { ...entry, reverseArgs } : e));
    at += 1;
    publish();
  }

  return {
    dispatch,
    undo,
    redo,
    register: ({ id, ...part }) => void commandTable.set(id, part),
    extraReducerCommand({ id, ...part }) {
      extraCommandTable.set(id, [...(extraCommandTable.get(id) ?? []), part]);
    },
    registerStore(name, store) {
      if (!stores.has(name)) stores.set(name, store);
    },
    stores,
    pointer,
    undoStack,
    canUndo,
    canRedo,
    limit,
  };
}

/** A function that wraps its arguments into an action for the command id. */
export function actionCreator(id: string): (...args: unknown[]) => TrackerAction {
  return (...args) => ({ command: id, args });
}
