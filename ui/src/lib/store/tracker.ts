// The command tracker: runs every named command of the tracked stores and keeps a bounded
// undo history of what it ran, with the arguments of each command's reverse step.
import type { Draft } from 'immer';
import type { Readable } from './contract';
import { readStore } from './contract';
import { detach } from './detach';
import { pathStore, type PathStore } from './pathStore';
import { holding, holdingUntil } from './queue';
import { sameWhereEqual } from './same';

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
  /**
   * Dispatches as `dispatch` does, but the stores' subscribers hear of it as they hear of an
   * undo (see `Later`): for an edit that ends a drag, whose view already shows it.
   */
  dispatchHeardLater(action: TrackerAction): void;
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

// The states of the stores a step changed, before and after it, one per taking-part store. An
// undo worked out by the reverse step gives back the very objects the store held before, and a
// redo those it held after: what is kept by identity (a played record, a derived value, a
// component's part) is found again, not worked out afresh.
interface Span {
  before: unknown[];
  after: unknown[];
}

function runForward(part: Part, args: unknown[], kept?: unknown): unknown[] {
  let reverseArgs: unknown[] = [];
  part.store.update(
    (draft) => {
      const result = part.forward(draft, ...args);
      reverseArgs = detach(result.args);
      return result.state as never;
    },
    kept === undefined ? undefined : (next) => sameWhereEqual(next, kept),
  );
  return reverseArgs;
}

function runReverse(part: Part, args: unknown[], kept: unknown): void {
  part.store.update((draft) => part.reverse(draft, ...args) as never, (next) => sameWhereEqual(next, kept));
}

/**
 * Puts off the stores' subscribers hearing of an undo, a redo or a dispatch heard later: calls
 * `release` once they may (the program's: once the input already on its way has been taken).
 */
export type Later = (release: () => void) => void;

export function createTracker(limit: number = HISTORY_LIMIT, later?: Later): Tracker {
  const commandTable = new Map<string, Part>();
  const extraCommandTable = new Map<string, Part[]>();
  const stores = new Map<string, PathStore<unknown>>();
  let history: HistoryEntry[] = [];
  let at = -1;
  const pointer = pathStore(at);
  const undoStack = pathStore<readonly HistoryEntry[]>(history);
  const canUndo = pathStore(false);
  const canRedo = pathStore(false);
  const spans = new WeakMap<HistoryEntry, Span>();

  function publish(): void {
    undoStack.set(history);
    pointer.set(at);
    canUndo.set(at >= 0);
    canRedo.set(at < history.length - 1);
  }

  const partsOf = (command: string): Part[] => {
    const regular = commandTable.get(command);
    return regular ? [regular] : (extraCommandTable.get(command) ?? []);
  };
  const statesOf = (parts: Part[]): unknown[] => parts.map((part) => readStore(part.store));

  // The reverse lists of the parts (a regular command's own list), and the stores' states.
  function forwardAll(command: string, args: unknown[], kept?: Span): { reverseArgs: unknown[]; span: Span } {
    const parts = partsOf(command);
    const before = statesOf(parts);
    const lists = parts.map((part, i) => runForward(part, args, kept?.after[i]));
    const reverseArgs = commandTable.has(command) ? lists[0] : extraCommandTable.has(command) ? lists : [];
    return { reverseArgs, span: { before, after: statesOf(parts) } };
  }

  // Each step runs with the stores' delivery held: every store a command changes, and the
  // history's own, are heard of together once the step is done.
  function dispatch(action: TrackerAction): void {
    holding(() => run(action));
  }

  function run({ command, args }: TrackerAction): void {
    const { reverseArgs, span } = forwardAll(command, args);
    const entry = { command, forwardArgs: args, reverseArgs };
    spans.set(entry, span);
    history = [...history.slice(Math.max(0, at - limit), at + 1), entry];
    at = history.length - 1;
    publish();
  }

  // The document is undone at once, whoever asks next reads it so; only the view may hear later.
  const step = (work: () => void) => (later ? holdingUntil(work, later) : holding(work));

  function dispatchHeardLater(action: TrackerAction): void {
    step(() => run(action));
  }

  function undo(): void {
    step(stepBack);
  }

  function stepBack(): void {
    if (at < 0) return;
    const entry = history[at];
    const before = spans.get(entry)?.before ?? [];
    if (commandTable.has(entry.command)) runReverse(partsOf(entry.command)[0], entry.reverseArgs, before[0]);
    else partsOf(entry.command).forEach((part, i) => runReverse(part, entry.reverseArgs[i] as unknown[], before[i]));
    at -= 1;
    publish();
  }

  function redo(): void {
    step(stepForward);
  }

  function stepForward(): void {
    if (at > history.length - 2) return;
    const entry = history[at + 1];
    const { reverseArgs, span } = forwardAll(entry.command, entry.forwardArgs, spans.get(entry));
    const again = { ...entry, reverseArgs };
    spans.set(again, span);
    history = history.map((e, i) => (i === at + 1 ? again : e));
    at += 1;
    publish();
  }

  return {
    dispatch,
    dispatchHeardLater,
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
