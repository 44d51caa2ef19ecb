// The brush intensity, 0..100: a tracked store with one command.
import { trackedStore } from '$lib/store/trackedStore';
import type { Tracker } from '$lib/store/tracker';

export function createVolumeStore(tracker: Tracker) {
  return trackedStore<number, 'setVolume'>(100, {
    name: 'volume',
    tracker,
    commands: {
      setVolume: {
        forward: (old: number, value: number) => ({ state: value, args: [old] }),
        reverse: (_state: number, old: number) => old,
      },
    },
  });
}
