// The tracked store of every sample on the timeline, with its keys and envelope.
import type { TimelineSample } from '$lib/model/types';
import { trackedStore } from '$lib/store/trackedStore';
import type { Tracker } from '$lib/store/tracker';
import type { CommandEnv } from '../env';
import { envelopeCommands } from './envelope';
import { sampleExtras } from './extras';
import { keyCommands } from './keys';
import { listCommands } from './list';
import { timingCommands } from './timing';

export function sampleCommands(env: CommandEnv) {
  return { ...listCommands(env), ...keyCommands(env), ...envelopeCommands(env), ...timingCommands(env) };
}

export function createSamplesStore(tracker: Tracker, env: CommandEnv) {
  return trackedStore<TimelineSample[], keyof ReturnType<typeof sampleCommands>>([], {
    name: 'samples',
    tracker,
    commands: sampleCommands(env),
    extraCommands: sampleExtras(env),
  });
}
