// Commands that take samples out of the document or put copies in.
import { copySample } from '$lib/model/copy';
import { samplesCollide } from '$lib/model/placement';
import type { TimelineSample } from '$lib/model/types';
import type { CommandEnv } from '../env';
import { flagged, type Command, type Samples } from './common';

/** Whether every given sample keeps clear of the others on its track, stored and given alike. */
export function pasteFits(stored: readonly TimelineSample[], given: readonly TimelineSample[]): boolean {
  return given.every((g) =>
    [...stored, ...given].every((o) => o === g || o.id === g.id || o.track !== g.track || !samplesCollide(g, o)),
  );
}

export function listCommands(env: CommandEnv): Record<'removeSamples' | 'pasteSamples', Command> {
  return {
    removeSamples: {
      forward: flagged(env, (samples, ids: string[]) => {
        const removed = samples.filter((s) => ids.includes(s.id)).map(copySample);
        for (let i = samples.length - 1; i >= 0; i--) if (ids.includes(samples[i].id)) samples.splice(i, 1);
        return [removed];
      }),
      reverse(samples: Samples, removed: TimelineSample[], old: boolean) {
        samples.push(...removed.map(copySample));
        env.setFlag(old);
        return samples;
      },
    },
    pasteSamples: {
      // Each pasted sample, key and envelope point gets a new id, again on every redo.
      forward(samples: Samples, given: TimelineSample[]) {
        if (!pasteFits(samples, given)) return { state: samples, args: [[]] };
        const ids: string[] = [];
        for (const g of given) {
          const s = copySample(g);
          s.id = env.newId();
          for (const k of s.keys) k.id = env.newId();
          for (const w of s.waypoints) w.id = env.newId();
          ids.push(s.id);
          samples.push(s);
        }
        return { state: samples, args: [ids] };
      },
      reverse(samples: Samples, ids: string[]) {
        return samples.filter((s) => !ids.includes(s.id));
      },
    },
  };
}
