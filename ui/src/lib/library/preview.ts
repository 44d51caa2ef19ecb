// The sensation preview: the effect last pressed in the library, its volume, and the pattern
// that plays it alone on the chosen zone.
import { writable } from 'svelte/store';
import { ACTUATOR_COUNT, backZone, frontZone, leftZone, rightZone } from '$lib/model/actuators';
import { volumeToAmplitude } from '$lib/model/volume';
import type { Pattern } from '$lib/model/record';
import type { EffectInfo } from '$lib/model/effects';

export const previewTarget = writable<EffectInfo | undefined>(undefined);
export const previewVolume = writable(100);

export const ZONES = ['Front', 'Back', 'Left', 'Right'] as const;
export type Zone = (typeof ZONES)[number];

const zoneLists: Record<Zone, readonly number[]> = { Front: frontZone, Back: backZone, Left: leftZone, Right: rightZone };

/** 100 on every actuator of the zone (all 20 without a zone), 0 elsewhere. */
export function zoneWeights(zone: Zone | undefined): number[] {
  const inZone = zone === undefined ? undefined : new Set(zoneLists[zone]);
  return Array.from({ length: ACTUATOR_COUNT }, (_, i) => (!inZone || inZone.has(i) ? 100 : 0));
}

/** One track with the effect alone at time 0, at the preview's volume. */
export function previewPattern(effect: EffectInfo, volume: number, weights: number[]): Pattern {
  return {
    tracks: [
      {
        color: '',
        name: 'preview',
        volume: volumeToAmplitude(volume),
        samples: [
          {
            timestamp: 0,
            signalIndex: effect.signalIndex,
            speed: 1,
            repeatCount: 1,
            preDelay: 0,
            postDelay: 0,
            startCrop: 0,
            stopCrop: 0,
            maxDuration: effect.duration,
            repeatSpat: false,
            spatKeyframes: [{ timestamp: 0, weights }],
            volumeKeyframes: [],
          },
        ],
      },
    ],
    name: 'preview',
    description: '',
    author: '',
    duration: effect.duration,
    gui: { tracks: [{ solo: false, muted: false }] },
  };
}
