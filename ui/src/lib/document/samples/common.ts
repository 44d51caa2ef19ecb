// Shared by the `samples` commands.
import type { Draft } from 'immer';
import type { TimelineSample } from '$lib/model/types';
import type { CommandDefinition } from '$lib/store/tracker';
import type { CommandEnv } from '../env';

export type Samples = Draft<TimelineSample[]>;
export type Command = CommandDefinition<TimelineSample[]>;

export const find = (samples: Samples, id: string) => samples.find((s) => s.id === id);

/** The other samples on the same track. */
export const neighbours = (samples: Samples, s: Draft<TimelineSample>) =>
  samples.filter((o) => o !== s && o.track === s.track);

/** A forward step that marks the document unsaved; the old flag ends its reverse list. */
export function flagged<A extends unknown[]>(env: CommandEnv, step: (samples: Samples, ...args: A) => unknown[]): Command['forward'] {
  return (samples: Samples, ...args: unknown[]) => {
    const old = env.getFlag();
    const reverse = step(samples, ...(args as A));
    env.setFlag(true);
    return { state: samples, args: [...reverse, old] };
  };
}

/** A forward step that may refuse: a refusal changes nothing and marks nothing. */
export function refusable<A extends unknown[]>(
  env: CommandEnv,
  step: (samples: Samples, ...args: A) => unknown[] | 'refused',
): Command['forward'] {
  return (samples: Samples, ...args: unknown[]) => {
    const old = env.getFlag();
    const reverse = step(samples, ...(args as A));
    if (reverse === 'refused') return { state: samples, args: [REFUSED] };
    env.setFlag(true);
    return { state: samples, args: [...reverse, old] };
  };
}

/** The reverse list of a refusal. */
export const REFUSED = { refused: true } as const;

const isRefusal = (args: unknown[]) =>
  args.length === 1 && (args[0] as { refused?: unknown } | null)?.refused === true;

/** A reverse step that undoes nothing for a refused entry. */
export function unlessRefused<A extends unknown[]>(step: (samples: Samples, ...args: A) => Samples | TimelineSample[]): Command['reverse'] {
  return (samples: Samples, ...args: unknown[]) => (isRefusal(args) ? samples : step(samples, ...(args as A)));
}
