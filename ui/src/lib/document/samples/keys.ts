// Commands on a sample's spatial keys.
import { copyKey } from '$lib/model/copy';
import { SelectionType } from '$lib/model/enums';
import { clampKeyTime, clampVolume, keyTimeFits } from '$lib/model/limits';
import type { ActuatorVolume, SampleKey, Selection } from '$lib/model/types';
import { uniformVolumes } from '$lib/model/actuators';
import type { CommandEnv } from '../env';
import { find, flagged, refusable, unlessRefused, type Command, type Samples } from './common';

export interface NewKey {
  sampleId: string;
  timestamp: number;
  volumes?: ActuatorVolume[];
  id: string;
}

export interface KeyUpdate {
  sampleId: string;
  volumes: ActuatorVolume[];
  timestamp?: number;
  id: string;
}

const copyVolumes = (volumes: readonly ActuatorVolume[]) => volumes.map((v) => ({ index: v.index, volume: clampVolume(v.volume) }));

/**
 * Volumes at t between the keys before and after it (a key exactly at t is neither). Each is
 * worked out as p + (q - p) / (next - prev) × (t - prev), in that order: another order differs
 * in the last bits, and then and again in the whole number a save rounds it to (16.5 against
 * 16.499999999999996).
 */
export function interpolatedVolumes(keys: readonly SampleKey[], t: number): ActuatorVolume[] {
  const sorted = [...keys].sort((a, b) => a.timestamp - b.timestamp);
  const next = sorted.find((k) => k.timestamp > t);
  const prev = sorted.filter((k) => k.timestamp < t).pop();
  if (prev && next) {
    const span = next.timestamp - prev.timestamp;
    const along = t - prev.timestamp;
    return prev.volumes.map((p) => {
      const q = next.volumes.find((v) => v.index === p.index)?.volume ?? p.volume;
      return { index: p.index, volume: p.volume + ((q - p.volume) / span) * along };
    });
  }
  const only = prev ?? next;
  return only ? only.volumes.map((v) => ({ ...v })) : uniformVolumes(0);
}

export function keyCommands(env: CommandEnv): Record<'addSampleKey' | 'updateKey' | 'removeKey' | 'deleteKeyframes', Command> {
  return {
    addSampleKey: {
      forward: refusable(env, (samples, { sampleId, timestamp, volumes, id }: NewKey) => {
        const before = env.getSelection();
        const s = find(samples, sampleId);
        if (!s) return [{ sampleId, id }, before];
        if (!keyTimeFits(s, timestamp)) return 'refused';
        const key = { id, timestamp, volumes: volumes ? copyVolumes(volumes) : interpolatedVolumes(s.keys, timestamp) };
        s.keys.push(key);
        env.setSelection({ type: SelectionType.Keyframe, selection: { ...copyKey(key), sample: s.id } });
        return [{ sampleId, id }, before];
      }),
      reverse: unlessRefused((samples: Samples, { sampleId, id }: { sampleId: string; id: string }, before: Selection | undefined, old: boolean) => {
        const s = find(samples, sampleId);
        if (s) s.keys = s.keys.filter((k) => k.id !== id);
        env.setSelection(before);
        env.setFlag(old);
        return samples;
      }),
    },
    updateKey: {
      forward: flagged(env, (samples, { sampleId, volumes, timestamp, id }: KeyUpdate) => {
        const s = find(samples, sampleId);
        const key = s?.keys.find((k) => k.id === id);
        if (!s || !key) return [{ sampleId, id, timestamp: undefined, volumes: undefined }];
        const before = { sampleId, id, timestamp: key.timestamp, volumes: key.volumes.map((v) => ({ ...v })) };
        key.volumes = copyVolumes(volumes);
        if (timestamp !== undefined && !Number.isNaN(timestamp)) key.timestamp = clampKeyTime(s, timestamp);
        return [before];
      }),
      reverse(samples: Samples, before: Partial<KeyUpdate> & { sampleId: string; id: string }, old: boolean) {
        const key = find(samples, before.sampleId)?.keys.find((k) => k.id === before.id);
        if (key && before.volumes) {
          key.volumes = before.volumes.map((v) => ({ ...v }));
          key.timestamp = before.timestamp as number;
        }
        env.setFlag(old);
        return samples;
      },
    },
    removeKey: {
      // The last key of a sample stays.
      forward: flagged(env, (samples, sampleId: string, keyId: string) => {
        const s = find(samples, sampleId);
        const at = s ? s.keys.findIndex((k) => k.id === keyId) : -1;
        if (!s || at < 0) return [sampleId, undefined, false];
        const key = copyKey(s.keys[at]);
        const removed = s.keys.length > 1;
        if (removed) s.keys.splice(at, 1);
        return [sampleId, key, removed];
      }),
      reverse(samples: Samples, sampleId: string, key: SampleKey | undefined, removed: boolean, old: boolean) {
        const s = find(samples, sampleId);
        if (s && key && removed) s.keys.push(copyKey(key));
        env.setFlag(old);
        return samples;
      },
    },
    deleteKeyframes: {
      // Keeps only the earliest key.
      forward(samples: Samples, id: string) {
        const s = find(samples, id);
        const before = s ? s.keys.map(copyKey) : [];
        if (s && s.keys.length > 0) {
          const first = s.keys.reduce((a, k) => (k.timestamp < a.timestamp ? k : a));
          s.keys = [copyKey(first)];
        }
        return { state: samples, args: [id, before] };
      },
      reverse(samples: Samples, id: string, before: SampleKey[]) {
        const s = find(samples, id);
        if (s) s.keys = before.map(copyKey);
        return samples;
      },
    },
  };
}
