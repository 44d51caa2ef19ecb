// The tracked store of the document's track rows, in display order; its last row is the
// placeholder, onto which a library effect can be dropped.
import type { TrackRow } from '$lib/model/types';
import { trackedStore } from '$lib/store/trackedStore';
import type { Tracker } from '$lib/store/tracker';
import type { CommandEnv } from '../env';
import { defaultTracks } from '../rows';
import { trackCommands } from './commands';
import { trackExtras } from './extras';

export function createTracksStore(tracker: Tracker, env: CommandEnv) {
  return trackedStore<TrackRow[], keyof ReturnType<typeof trackCommands>>(defaultTracks(env.palette), {
    name: 'tracks',
    tracker,
    commands: trackCommands(env),
    extraCommands: trackExtras(env),
  });
}
