// Commands on a sample's volume envelope (its waypoints).
import { copyWaypoint } from '$lib/model/copy';
import { clampKeyTime, clampVolume } from '$lib/model/limits';
import type { Waypoint } from '$lib/model/types';
import type { CommandEnv } from '../env';
import { find, flagged, type Command, type Samples } from './common';

type Removed = Waypoint & { sample: string };

export function envelopeCommands(env: CommandEnv): Record<'addWaypoint' | 'updateWaypoints' | 'deleteWaypoints' | 'deleteEnvelope', Command> {
  return {
    addWaypoint: {
      // time is timeline time; the point lies within the sample's span.
      forward: flagged(env, (samples, time: number, sampleId: string, volume: number, id: string) => {
        const s = find(samples, sampleId);
        if (s) s.waypoints.push({ id, timestamp: clampKeyTime(s, (time - s.origin) * s.speed), volume: clampVolume(volume) });
        return [sampleId, id];
      }),
      reverse(samples: Samples, sampleId: string, id: string, old: boolean) {
        const s = find(samples, sampleId);
        if (s) s.waypoints = s.waypoints.filter((w) => w.id !== id);
        env.setFlag(old);
        return samples;
      },
    },
    updateWaypoints: {
      forward: flagged(env, (samples, points: Waypoint[], sampleId: string) => {
        const s = find(samples, sampleId);
        const before = s ? s.waypoints.map(copyWaypoint) : [];
        for (const p of s ? points : []) {
          const w = s!.waypoints.find((x) => x.id === p.id);
          if (!w) continue;
          w.volume = clampVolume(p.volume);
          if (!Number.isNaN(p.timestamp)) w.timestamp = clampKeyTime(s!, p.timestamp);
        }
        return [sampleId, before];
      }),
      reverse(samples: Samples, sampleId: string, before: Waypoint[], old: boolean) {
        const s = find(samples, sampleId);
        for (const b of s ? before : []) {
          const w = s!.waypoints.find((x) => x.id === b.id);
          if (w) [w.volume, w.timestamp] = [b.volume, b.timestamp];
        }
        env.setFlag(old);
        return samples;
      },
    },
    deleteWaypoints: {
      forward: flagged(env, (samples, ids: string[]) => {
        const removed: Removed[] = [];
        for (const s of samples) {
          for (const w of s.waypoints) if (ids.includes(w.id)) removed.push({ timestamp: w.timestamp, id: w.id, volume: w.volume, sample: s.id });
          if (s.waypoints.some((w) => ids.includes(w.id))) s.waypoints = s.waypoints.filter((w) => !ids.includes(w.id));
        }
        return [removed];
      }),
      reverse(samples: Samples, removed: Removed[], old: boolean) {
        for (const { sample, timestamp, id, volume } of removed) find(samples, sample)?.waypoints.push({ timestamp, id, volume });
        env.setFlag(old);
        return samples;
      },
    },
    deleteEnvelope: {
      forward(samples: Samples, id: string) {
        const s = find(samples, id);
        const before = s ? s.waypoints.map(copyWaypoint) : [];
        if (s) s.waypoints = [];
        return { state: samples, args: [id, before] };
      },
      reverse(samples: Samples, id: string, before: Waypoint[]) {
        const s = find(samples, id);
        if (s) s.waypoints = before.map(copyWaypoint);
        return samples;
      },
    },
  };
}
