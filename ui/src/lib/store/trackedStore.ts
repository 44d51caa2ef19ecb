// A path store whose changes go through a tracker's named commands.
import type { Readable } from './contract';
import { pathStore, type PathStore } from './pathStore';
import { actionCreator, type CommandDefinition, type Tracker, type TrackerAction } from './tracker';

export interface TrackedStoreOptions<S, C extends string> {
  name: string;
  commands: Record<C, CommandDefinition<S>>;
  tracker: Tracker;
  extraCommands?: Record<string, CommandDefinition<S>>;
}

export interface TrackedStore<S, C extends string> extends Readable<S> {
  actions: Record<C, (...args: unknown[]) => TrackerAction>;
}

export function trackedStore<S, C extends string>(
  initial: S,
  { name, commands, tracker, extraCommands = {} }: TrackedStoreOptions<S, C>,
): TrackedStore<S, C> {
  const store = pathStore(initial) as PathStore<unknown>;
  tracker.registerStore(name, store);
  const actions = {} as Record<C, (...args: unknown[]) => TrackerAction>;
  for (const [command, definition] of Object.entries(commands) as [C, CommandDefinition][]) {
    const id = `${name}/${command}`;
    tracker.register({ id, store, ...definition });
    actions[command] = actionCreator(id);
  }
  for (const [id, definition] of Object.entries(extraCommands)) {
    tracker.extraReducerCommand({ id, store, ...definition });
  }
  return { subscribe: (store as PathStore<S>).subscribe, actions };
}
