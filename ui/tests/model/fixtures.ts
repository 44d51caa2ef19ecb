// Small builders for samples, keys and rows used across the tests.
import { uniformVolumes } from '$lib/model/actuators';
import type { SampleKey, TimelineSample, TrackRow, Waypoint } from '$lib/model/types';

let counter = 0;
export const testId = (prefix = 'id'): string => `${prefix}${++counter}`;

export function key(timestamp: number, volume = 100, id = testId('k')): SampleKey {
  return { id, timestamp, volumes: uniformVolumes(volume) };
}

export function point(timestamp: number, volume = 100, id = testId('w')): Waypoint {
  return { id, timestamp, volume };
}

export function sample(fields: Partial<TimelineSample> = {}): TimelineSample {
  return {
    duration: 1,
    origin: 0,
    signalIndex: 0,
    name: 'Signal',
    id: testId('s'),
    repeatCount: 1,
    speed: 1,
    startCrop: 0,
    stopCrop: 0,
    waypoints: [],
    keys: [key(0)],
    track: 0,
    ...fields,
  };
}

export function row(id: number, fields: Partial<TrackRow> = {}): TrackRow {
  return {
    id,
    name: `Haptic ${id + 1}`,
    volume: 100,
    muted: false,
    solo: false,
    shallow: false,
    lock: false,
    color: 'bg-[#e92561]',
    ...fields,
  };
}
